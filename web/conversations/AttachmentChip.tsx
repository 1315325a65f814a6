import { useLayoutEffect, useState } from 'preact/hooks';
import type { FileRecord } from '../core';
import { fileLabel } from '../i18n';
import { fetchFile, saveFileRecord } from './attachments';
import type { FileSummary } from './messages';

// One file of a received message: images as thumbnails, every file saved on click.
export function AttachmentChip({ file, zh }: { file: FileSummary; zh: boolean }) {
  const image = file.mime.startsWith('image/');
  const [record, setRecord] = useState<FileRecord | undefined>(undefined);
  const [failed, setFailed] = useState(false);
  // File names are the sender's own text: worded here per language, never translated.
  const label = zh ? fileLabel(file) : fileLabel(file).replace('（', ' (').replace(/）$/, ')');

  useLayoutEffect(() => {
    if (!image) return;
    let alive = true;
    fetchFile(file.id).then(
      (fetched) => alive && setRecord(fetched),
      () => alive && setFailed(true),
    );
    return () => {
      alive = false;
    };
  }, [file.id, image]);

  if (failed) {
    return (
      <span class="chat-attachment failed">
        <span data-no-i18n>{label}</span>
        {zh ? '（附件加载失败，请重试）' : ' (Attachment could not load. Please retry.)'}
      </span>
    );
  }

  const save = () =>
    fetchFile(file.id).then(saveFileRecord, () => {
      setFailed(true);
    });

  return (
    <button
      type="button"
      class={image ? 'chat-attachment image' : 'chat-attachment'}
      title={zh ? `${image ? '查看' : '保存'} ${label}` : `${image ? 'View' : 'Save'} ${label}`}
      data-no-i18n
      onClick={() => void save()}
    >
      {image ? (
        record ? (
          <img src={`data:${record.mime};base64,${record.dataBase64}`} alt={label} data-no-i18n />
        ) : (
          <span>{zh ? '加载中…' : 'Loading…'}</span>
        )
      ) : (
        <span data-no-i18n>{label}</span>
      )}
    </button>
  );
}
