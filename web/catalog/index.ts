// What other views use of the pattern record and its picture.
export {
  readCatalogItem,
  readCatalogItems,
  type CatalogItem,
  type LocalizedName,
  type OriginalFile,
  type SheetSize,
  type Thickness,
} from './catalogItem';
export { MaterialImage, type FitBox, type MaterialImageProps } from './MaterialImage';
export { matchHighlightClass, MatchNote } from './matchBadge';
export { resolveServerImage } from './resolveServerImage';
export {
  MaterialDetailDialog,
  type MaterialDetailDialogProps,
} from './detail/MaterialDetailDialog';
export { SimilarPatternsSlot, type SimilarPatternsHost } from './detail/similarPatternsSlot';
export {
  MaterialLibraryView,
  type LibraryHandOver,
  type MaterialLibraryViewProps,
  type PhotoSearchHost,
} from './library/MaterialLibraryView';
export {
  matchSurface,
  SelectionListView,
  type SelectionEntry,
  type SelectionKind,
  type SelectionListViewProps,
} from './selection/SelectionListView';
