// Runs one of the Chromium test files with node's test runner, or skips it
// (exit code 77, which ctest reports as skipped) when the test packages are
// not installed in tests/web.
"use strict";
const { spawnSync } = require("node:child_process");
const path = require("node:path");

const missing = ["playwright-core", "axe-core"].filter(name => {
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
const file = path.resolve(__dirname, process.argv[2]);
const run = spawnSync(process.execPath, ["--test", "--test-reporter=spec", file], { stdio: "inherit" });
process.exit(run.status === null ? 1 : run.status);
