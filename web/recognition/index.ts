// What the frame uses of the visual pattern search.
export { RecognitionDialog, type RecognitionDialogProps } from './RecognitionDialog';
export { SimilarPatterns } from './SimilarPatterns';
