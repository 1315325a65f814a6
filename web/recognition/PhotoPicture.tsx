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
    const canvas = canvasRef.current;
    if (preview.kind !== 'bitmap' || !canvas) return;
    // The canvas may still hold the previous photo, which a transparent one would let through.
    const drawing = canvas.getContext('2d');
    drawing?.clearRect(0, 0, canvas.width, canvas.height);
    drawing?.drawImage(preview.bitmap, 0, 0);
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
