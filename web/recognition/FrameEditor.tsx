import { PhotoPicture } from './PhotoPicture';
import type { RecognitionMode } from './recognitionRequests';
import type { RegionBox } from './regionBox';
import type { Frames } from './useFrames';
import type { Photo } from './usePhotoIntake';

export interface FrameEditorProps {
  zh: boolean;
  photo: Photo;
  mode: RecognitionMode;
  onMode: (mode: RecognitionMode) => void;
  // A search runs or a file is being read.
  busy: boolean;
  searching: boolean;
  frames: Frames;
  limit: number;
  // Outside manual mode, the result's regions are outlined instead of the frames.
  resultBoxes: readonly RegionBox[];
}

const modes: readonly { mode: RecognitionMode; zh: string; en: string }[] = [
  { mode: 'auto', zh: '自动分区', en: 'Auto regions' },
  { mode: 'whole', zh: '整张检索', en: 'Whole image' },
  { mode: 'manual', zh: '手动框选', en: 'Select regions' },
];
const typedFields = [
  { zh: '左侧 %', en: 'Left %' },
  { zh: '顶部 %', en: 'Top %' },
  { zh: '宽度 %', en: 'Width %' },
  { zh: '高度 %', en: 'Height %' },
] as const;

function outline(box: RegionBox, label: number, pending = false) {
  return (
    <span
      key={pending ? 'pending' : label}
      class={pending ? 'recognition-outline pending' : 'recognition-outline'}
      style={{
        left: `${box.x * 100}%`,
        top: `${box.y * 100}%`,
        width: `${box.width * 100}%`,
        height: `${box.height * 100}%`,
      }}
    >
      <span>{label}</span>
    </span>
  );
}

// What part of the photo to search: the mode, the photo with its outlines where frames are
// drawn, its caption, and in manual mode the frame tools with the typed frame for the keyboard.
export function FrameEditor({
  zh,
  photo,
  mode,
  onMode,
  busy,
  searching,
  frames,
  limit,
  resultBoxes,
}: FrameEditorProps) {
  const manual = mode === 'manual';
  const count = frames.frames.length;
  const outlines = manual
    ? [
        ...frames.frames.map((box, index) => outline(box, index + 1)),
        ...(frames.pending ? [outline(frames.pending, count + 1, true)] : []),
      ]
    : resultBoxes.map((box, index) => outline(box, index + 1));
  return (
    <>
      <div class="recognition-modes" role="group" aria-label={zh ? '识别模式' : 'Search mode'}>
        {modes.map((entry) => (
          <button
            key={entry.mode}
            type="button"
            aria-pressed={mode === entry.mode}
            disabled={busy}
            onClick={() => onMode(entry.mode)}
          >
            {zh ? entry.zh : entry.en}
          </button>
        ))}
      </div>
      <div
        class={frames.drawing ? 'recognition-photo drawing' : 'recognition-photo'}
        {...frames.surfaceHandlers}
      >
        <PhotoPicture
          preview={photo.preview}
          alt={zh ? '所选待识别图片' : 'Selected search image'}
        />
        <div class="recognition-outlines" aria-hidden="true">
          {outlines}
        </div>
      </div>
      <p class="small-print">
        <span data-no-i18n>{photo.name}</span>
        {` · ${Math.round(photo.bytes / 1024)} KiB`}
        {manual &&
          (zh ? ` · 拖动框选，已选 ${count}/${limit} 区` : ` · Drag to select (${count}/${limit})`)}
      </p>
      {manual && (
        <div class="recognition-frame-tools">
          <div class="actions">
            <button
              type="button"
              class="ghost-button"
              disabled={searching || count === 0}
              onClick={frames.undo}
            >
              {zh ? '撤销上一框' : 'Undo region'}
            </button>
            <button
              type="button"
              class="ghost-button"
              disabled={searching || count === 0}
              onClick={frames.clearFrames}
            >
              {zh ? '清空框选' : 'Clear regions'}
            </button>
          </div>
          <details>
            <summary>
              {zh ? '使用百分比坐标框选（键盘）' : 'Select by percentage coordinates (keyboard)'}
            </summary>
            <div class="recognition-typed">
              {typedFields.map((field, index) => (
                <label key={field.en} class="field">
                  <span>{zh ? field.zh : field.en}</span>
                  <input
                    type="number"
                    min={0}
                    max={100}
                    step={1}
                    value={frames.typed[index]}
                    disabled={searching}
                    onInput={(event) => frames.setTyped(index, event.currentTarget.value)}
                  />
                </label>
              ))}
              <button
                type="button"
                class="ghost-button"
                disabled={searching || count >= limit}
                onClick={frames.addTyped}
              >
                {zh ? '添加区域' : 'Add region'}
              </button>
            </div>
          </details>
        </div>
      )}
    </>
  );
}
