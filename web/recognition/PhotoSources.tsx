import type { RefObject } from 'preact';
import type { Camera } from './useCamera';

export interface SourceActionsProps {
  zh: boolean;
  // A search runs or a file is being read.
  busy: boolean;
  reading: boolean;
  hasPhoto: boolean;
  camera: Camera;
  videoRef: RefObject<HTMLVideoElement | null>;
  chooserRef: RefObject<HTMLInputElement | null>;
  onChoose: (file: File | undefined) => void;
  onClearPhoto: () => void;
}

function ChooseButton({
  label,
  disabled,
  chooserRef,
}: {
  label: string;
  disabled: boolean;
  chooserRef: RefObject<HTMLInputElement | null>;
}) {
  return (
    <button
      type="button"
      class="ghost-button"
      disabled={disabled}
      onClick={() => chooserRef.current?.click()}
    >
      {label}
    </button>
  );
}

// Where a photo comes from: the file chooser, the camera with its live preview, and the photo's
// removal; then the reading line.
export function SourceActions({
  zh,
  busy,
  reading,
  hasPhoto,
  camera,
  videoRef,
  chooserRef,
  onChoose,
  onClearPhoto,
}: SourceActionsProps) {
  return (
    <>
      <div class="actions">
        <ChooseButton
          label={zh ? '选择图片' : 'Choose image'}
          disabled={busy || camera.starting}
          chooserRef={chooserRef}
        />
        <button
          type="button"
          class="ghost-button"
          disabled={busy || camera.starting || camera.on}
          onClick={() => void camera.start()}
        >
          {camera.starting
            ? zh
              ? '等待相机授权…'
              : 'Waiting for camera…'
            : zh
              ? '使用相机'
              : 'Use camera'}
        </button>
        {(camera.on || camera.starting) && (
          <button type="button" class="ghost-button" onClick={camera.close}>
            {zh ? '关闭相机' : 'Close camera'}
          </button>
        )}
        {hasPhoto && (
          <button type="button" class="ghost-button" disabled={busy} onClick={onClearPhoto}>
            {zh ? '清除照片' : 'Clear photo'}
          </button>
        )}
        <input
          ref={chooserRef}
          type="file"
          class="sr-only"
          tabIndex={-1}
          aria-hidden="true"
          accept="image/jpeg,image/png,image/webp"
          onChange={(event) => {
            const chosen = event.currentTarget.files?.[0];
            event.currentTarget.value = '';
            onChoose(chosen);
          }}
        />
      </div>
      {reading && <p role="status">{zh ? '读取所选图片…' : 'Reading image…'}</p>}
      {camera.on && (
        <div class="recognition-camera">
          <video ref={videoRef} autoplay muted playsInline />
          <button type="button" class="primary-button" onClick={camera.capture}>
            {zh ? '拍摄此画面' : 'Capture frame'}
          </button>
        </div>
      )}
    </>
  );
}

// The work area while there is no photo: drop one here, or choose one.
export function DropArea({
  zh,
  disabled,
  chooserRef,
}: {
  zh: boolean;
  disabled: boolean;
  chooserRef: RefObject<HTMLInputElement | null>;
}) {
  return (
    <div class="recognition-drop">
      <h3>{zh ? '从一张花色照片开始' : 'Start with a material photo'}</h3>
      <p>
        {zh
          ? '拖入图片，或从电脑中选择。也可以使用上方相机拍摄。'
          : 'Drop an image here or choose one from your computer. You can also use the camera above.'}
      </p>
      <ChooseButton
        label={zh ? '选择花色照片' : 'Choose material photo'}
        disabled={disabled}
        chooserRef={chooserRef}
      />
      <p class="small-print">
        {zh ? 'JPG、PNG、WEBP · 最大 6 MiB' : 'JPG, PNG, WEBP · Up to 6 MiB'}
      </p>
    </div>
  );
}
