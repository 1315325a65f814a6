import { useEffect, useState } from 'preact/hooks';
import { getServerBase, subscribeServerAddress } from '../core';
import { CustomerWorkspace } from './CustomerWorkspace';

// The workspace belongs to one server: a change of server re-creates it from scratch.
export function AppRoot() {
  const [serverBase, setServerBase] = useState(getServerBase);
  useEffect(() => subscribeServerAddress(setServerBase), []);
  return (
    <>
      <CustomerWorkspace key={serverBase} />
      {/* The connection settings live here, beside the workspace, so they survive a switch. */}
    </>
  );
}
