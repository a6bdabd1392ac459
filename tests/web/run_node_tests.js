// Runs one of the web test files with node's test runner in the engine
// PAGINA_ENGINE names, or skips it (exit code 77, which ctest reports as
// skipped), saying why, when the engine's driver packages are not installed
// in tests/web or its browser is not on the machine.
"use strict";
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const engine = process.env.PAGINA_ENGINE || "chromium";
const packages = { chromium: ["playwright-core"], firefox: ["puppeteer-core"], webkit: ["selenium-webdriver"] }[engine];
const programs = {
  chromium: [process.env.PAGINA_CHROMIUM],
  firefox: [process.env.PAGINA_FIREFOX],
  webkit: [process.env.PAGINA_WEBKIT_DRIVER, process.env.PAGINA_MINIBROWSER, process.env.PAGINA_XVFB],
}[engine];
const missing = [...packages, "axe-core", "pngjs"].filter(name => {
  try {
    require.resolve(name, { paths: [__dirname] });
    return false;
  } catch (error) {
    return true;
  }
});
if (missing.length) {
  console.log(`skipped: ${missing.join(" and ")} not installed; run \`npm ci\` in ${__dirname} (run-tests.sh does)`);
  process.exit(77);
}
const absent = programs.filter(program => !program || !fs.existsSync(program));
if (absent.length) {
  console.log(`skipped: the ${engine} tests need ${absent.map(p => p || "a program CMake did not find").join(" and ")} (run-tests.sh installs them)`);
  process.exit(77);
}
const file = path.resolve(__dirname, process.argv[2]);
const run = spawnSync(process.execPath, ["--test", "--test-reporter=spec", file], { stdio: "inherit" });
process.exit(run.status === null ? 1 : run.status);
