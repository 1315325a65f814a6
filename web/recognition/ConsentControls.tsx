export interface ConsentControlsProps {
  zh: boolean;
  disabled: boolean;
  searching: boolean;
  upload: number;
  onSearch: () => void;
  onCancel: () => void;
}

// The consent that sends the photo, and while it goes up its progress and cancel.
export function ConsentControls({
  zh,
  disabled,
  searching,
  upload,
  onSearch,
  onCancel,
}: ConsentControlsProps) {
  return (
    <div class="recognition-send">
      <button type="button" class="primary-button" disabled={disabled} onClick={onSearch}>
        {searching
          ? zh
            ? `上传 ${upload}% · 识别中…`
            : `Upload ${upload}% · Searching…`
          : zh
            ? '同意上传并识别'
            : 'Agree, upload and search'}
      </button>
      {searching && (
        <>
          <progress max={100} value={upload} aria-label={zh ? '上传进度' : 'Upload progress'} />
          <button type="button" class="ghost-button" onClick={onCancel}>
            {zh ? '取消识别' : 'Cancel search'}
          </button>
        </>
      )}
    </div>
  );
}
