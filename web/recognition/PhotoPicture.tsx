import { useLayoutEffect, useRef } from 'preact/hooks';
import type { PhotoPreview } from './photoPreview';

export interface PhotoPictureProps {
  preview: PhotoPreview;
  alt: string;
}

// The chosen photo as shown: its scaled bitmap painted once into a canvas, or its own address.
export function PhotoPicture({ preview, alt }: PhotoPictureProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    if (preview.kind === 'bitmap')
      canvasRef.current?.getContext('2d')?.drawImage(preview.bitmap, 0, 0);
  }, [preview]);
  if (preview.kind === 'address') return <img src={preview.url} alt={alt} draggable={false} />;
  return (
    <canvas
      ref={canvasRef}
      role="img"
      aria-label={alt}
      width={preview.bitmap.width}
      height={preview.bitmap.height}
    />
  );
}
