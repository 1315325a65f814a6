"""Fetches the visual search's pretrained model from the model hub into the user's cache.

    fetch.py [MODEL_ID]      (default facebook/dinov2-small)

Uses the hub's own client, so the usual HF_HOME / HF_HUB_CACHE / HF_ENDPOINT / HF_HUB_*
settings apply; a model already in the cache is not fetched again. Prints the folder it is in.
"""
import sys

from huggingface_hub import snapshot_download

# What the server reads; the model card and the preprocessor's settings are not needed.
FILES = ["config.json", "model.safetensors"]


def main():
    model = sys.argv[1] if len(sys.argv) > 1 else "facebook/dinov2-small"
    try:
        folder = snapshot_download(model, allow_patterns=FILES)
    except Exception as e:  # the hub's errors are many; the user needs the one line
        print(f"fetch-model: could not fetch {model}: {e}", file=sys.stderr)
        return 1
    print(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
