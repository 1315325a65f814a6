import { recognitionMessage, type RecognitionFailure } from './recognitionRequests';

// What the dialog's alert can say: the codes of the requests and the dialog's own.
export type DialogFailure =
  | RecognitionFailure
  | 'UNSUPPORTED_TYPE'
  | 'READ_FAILED'
  | 'CAMERA_UNSUPPORTED'
  | 'CAMERA_REFUSED'
  | 'CAMERA_UNPLAYABLE'
  | 'CAMERA_NOT_READY'
  | 'GUEST_REFUSED'
  | 'DETAIL_FAILED';

const texts: Partial<Record<DialogFailure, [string, string]>> = {
  UNSUPPORTED_TYPE: ['请选择 JPG、PNG 或 WEBP 图片。', 'Choose a JPG, PNG or WEBP image.'],
  READ_FAILED: ['图片读取失败，请重试。', 'Image could not be read. Retry.'],
  CAMERA_UNSUPPORTED: [
    '此窗口不支持相机访问，请使用“选择图片”。相机需要系统授权和安全环境。',
    'Camera unavailable in this window. Choose an image; camera requires a secure context and system permission.',
  ],
  CAMERA_REFUSED: [
    '未能打开相机，可检查权限或选择已有图片。',
    'Camera could not open. Check permissions or choose a photo.',
  ],
  CAMERA_UNPLAYABLE: [
    '相机无法播放，请改用选择图片。',
    'Camera preview unavailable. Choose an image instead.',
  ],
  CAMERA_NOT_READY: ['相机画面尚未就绪，请稍后重试。', 'Camera is not ready. Retry shortly.'],
  GUEST_REFUSED: [
    '当前识别服务未允许游客访问，请检查服务器连接后重试。',
    'This recognition connection did not allow guest access. Check the server connection and retry.',
  ],
  DETAIL_FAILED: [
    '花色详情暂时无法打开，请刷新目录重试。',
    'Material details could not open. Refresh the catalogue and retry.',
  ],
};

export function dialogFailureText(failure: DialogFailure, zh: boolean): string {
  const text = texts[failure];
  if (text) return zh ? text[0] : text[1];
  return recognitionMessage(new Error(failure), zh);
}
