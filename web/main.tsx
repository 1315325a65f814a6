import { render } from 'preact';
import { AppRoot } from './frame/AppRoot';
import { startSelectionIndicator } from './frame/selectionIndicator';
import { startTranslator } from './i18n';
import './styles/app.css';

// The server address and the empty session are set up when the core is first imported.
startTranslator();
startSelectionIndicator();
const root = document.getElementById('root');
if (root) render(<AppRoot />, root);
