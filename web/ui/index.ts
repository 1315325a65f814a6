// Building blocks that views of every subsystem share. They depend on the core and the
// localisation only, never on a subsystem.
export { CursorPageControls, type CursorPageControlsProps } from './CursorPageControls';
export { ModalDialog, type ModalDialogProps } from './ModalDialog';
