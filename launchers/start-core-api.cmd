@echo off
rem Starts the local development core API on http://127.0.0.1:4000/api/v1, building it first
rem when build\talvero-core-dev.exe is missing.
setlocal
cd /d "%~dp0.."
if not exist build\talvero-core-dev.exe (
  cmake -S . -B build || exit /b 1
  cmake --build build --target talvero-core-dev || exit /b 1
)
build\talvero-core-dev.exe serve %*
