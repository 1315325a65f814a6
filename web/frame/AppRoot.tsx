import { useEffect, useState } from 'preact/hooks';
import { getServerBase, subscribeServerAddress } from '../core';
import { ConnectionSettings } from './ConnectionSettings';
import { CustomerWorkspace } from './CustomerWorkspace';
import { RenderFailureBoundary } from './RenderFailureBoundary';

// The workspace belongs to one server: a change of server re-creates it from scratch. The
// connection settings live beside it, so they stay open across the switch.
export function AppRoot() {
  const [serverBase, setServerBase] = useState(getServerBase);
  useEffect(() => subscribeServerAddress(setServerBase), []);
  return (
    <>
      <RenderFailureBoundary>
        <CustomerWorkspace key={serverBase} />
      </RenderFailureBoundary>
      <ConnectionSettings />
    </>
  );
}
