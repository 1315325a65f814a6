export function AppRoot() {
  return (
    <main id="main" class="customer-app">
      <h1>TALVERO Desktop</h1>
    </main>
  );
}
