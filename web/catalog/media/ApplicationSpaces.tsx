import { useLayoutEffect, useState } from 'preact/hooks';
import { apiRequest } from '../../core';
import { MediaAlbum } from './MediaAlbum';
import {
  pickBilingual,
  readBilingual,
  readMediaItems,
  type Bilingual,
  type MediaItem,
} from './mediaItem';

interface SpaceStyle {
  key: string;
  title?: Bilingual;
  lead?: Bilingual;
  gallery: MediaItem[];
}

interface Space {
  key: string;
  title?: Bilingual;
  lead?: Bilingual;
  styles: SpaceStyle[];
}

function entries(value: unknown): Record<string, unknown>[] {
  return Array.isArray(value)
    ? value.filter(
        (entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null,
      )
    : [];
}

export function readSpaces(answer: unknown): Space[] {
  const spaces = (answer as { spaces?: unknown } | undefined)?.spaces;
  return entries(spaces)
    .filter((space) => typeof space.key === 'string')
    .map((space) => ({
      key: space.key as string,
      title: readBilingual(space.title),
      lead: readBilingual(space.lead),
      styles: entries(space.styles)
        .filter((style) => typeof style.key === 'string')
        .map((style) => ({
          key: style.key as string,
          title: readBilingual(style.title),
          lead: readBilingual(style.lead),
          gallery: readMediaItems(style.gallery),
        })),
    }));
}

// Application spaces and their styles, requested only once the section is opened.
export function ApplicationSpaces({ zh }: { zh: boolean }) {
  const [expanded, setExpanded] = useState(false);
  const [spaces, setSpaces] = useState<Space[] | undefined>(undefined);
  const [failed, setFailed] = useState(false);
  const [retries, setRetries] = useState(0);
  const [spaceKey, setSpaceKey] = useState<string | undefined>(undefined);
  const [styleKey, setStyleKey] = useState<string | undefined>(undefined);

  useLayoutEffect(() => {
    if (!expanded) return;
    const request = new AbortController();
    setFailed(false);
    apiRequest('/media/spaces', { signal: request.signal }).then(
      (answer) => {
        if (!request.signal.aborted) setSpaces(readSpaces(answer));
      },
      () => {
        if (!request.signal.aborted) setFailed(true);
      },
    );
    return () => request.abort();
  }, [expanded, retries]);

  const space = spaces?.find((entry) => entry.key === spaceKey) ?? spaces?.[0];
  const style = space?.styles.find((entry) => entry.key === styleKey) ?? space?.styles[0];
  const styleTitle = pickBilingual(style?.title, zh);
  return (
    <section class="application-spaces">
      <button
        type="button"
        class="ghost-button application-spaces-toggle"
        aria-expanded={expanded}
        onClick={() => setExpanded((open) => !open)}
      >
        {zh ? '应用空间' : 'Application spaces'} {expanded ? '−' : '+'}
      </button>
      {expanded && (
        <div class="application-spaces-body">
          <h2>{zh ? '从空间找到搭配灵感' : 'Explore surfaces in context'}</h2>
          {failed && (
            <p class="notice">
              {zh ? '应用空间暂不可用，请重试。' : 'Application spaces unavailable. Retry.'}{' '}
              <button type="button" class="ghost-button" onClick={() => setRetries((n) => n + 1)}>
                {zh ? '重试' : 'Retry'}
              </button>
            </p>
          )}
          {!spaces && !failed && <p role="status">{zh ? '正在加载空间…' : 'Loading spaces…'}</p>}
          {spaces && (
            <div
              class="application-spaces-tabs"
              role="group"
              aria-label={zh ? '空间类别' : 'Space categories'}
            >
              {spaces.map((entry) => (
                <button
                  key={entry.key}
                  type="button"
                  aria-pressed={entry === space}
                  onClick={() => {
                    setSpaceKey(entry.key);
                    setStyleKey(undefined);
                  }}
                >
                  {pickBilingual(entry.title, zh)}
                </button>
              ))}
            </div>
          )}
          {space?.lead && <p class="small-print">{pickBilingual(space.lead, zh)}</p>}
          {space && (
            <div
              class="application-spaces-tabs"
              role="group"
              aria-label={zh ? '空间风格' : 'Space styles'}
            >
              {space.styles.map((entry) => (
                <button
                  key={entry.key}
                  type="button"
                  aria-pressed={entry === style}
                  onClick={() => setStyleKey(entry.key)}
                >
                  {pickBilingual(entry.title, zh)}
                </button>
              ))}
            </div>
          )}
          {space && style && (
            <div class="application-spaces-style">
              <h3>{styleTitle}</h3>
              {style.lead && <p class="small-print">{pickBilingual(style.lead, zh)}</p>}
              <MediaAlbum
                key={`${space.key}\n${style.key}`}
                items={style.gallery}
                zh={zh}
                title={styleTitle}
              />
            </div>
          )}
        </div>
      )}
    </section>
  );
}
