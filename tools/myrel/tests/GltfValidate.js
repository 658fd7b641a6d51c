// node GltfValidate.js VALIDATOR_FOLDER FILE.gltf|FILE.glb...
// Runs the Khronos glTF validator (the npm package scripts/setup installs) over each file, with
// the buffers and images it names read from beside it. Prints each file's counts and every error
// and warning; exits 1 when a file has an error or cannot be read.
'use strict';
const fs = require('fs');
const path = require('path');

const [folder, ...files] = process.argv.slice(2);
if (!folder || files.length === 0) {
  console.error('usage: node GltfValidate.js VALIDATOR_FOLDER FILE...');
  process.exit(2);
}
let validator;
try {
  validator = require(path.resolve(folder));
} catch (e) {
  console.error(`the glTF validator is not installed in ${folder} (run scripts/setup): ${e.message}`);
  process.exit(1);
}

async function validate(file) {
  const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) =>
      fs.promises.readFile(path.resolve(path.dirname(file), decodeURIComponent(uri))),
  });
  const i = report.issues;
  console.log(`${file}: ${i.numErrors} errors, ${i.numWarnings} warnings, ${i.numInfos} infos, ${i.numHints} hints`);
  for (const m of i.messages) {
    if (m.severity <= 1) console.log(`  ${m.severity === 0 ? 'error' : 'warning'} ${m.code} ${m.pointer || ''}: ${m.message}`);
  }
  return i.numErrors === 0;
}

(async () => {
  let ok = true;
  for (const file of files) {
    try {
      if (!(await validate(file))) ok = false;
    } catch (e) {
      console.log(`${file}: ${e}`);
      ok = false;
    }
  }
  process.exit(ok ? 0 : 1);
})();
