import { render } from 'preact';
import { AppRoot } from './frame/AppRoot';
import './styles/app.css';

const root = document.getElementById('root');
if (root) render(<AppRoot />, root);
