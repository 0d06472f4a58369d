// The movies a test plays: the test movies compiled from tests/movie/movies, and the test copy
// of the bridge: the built bridge.swf itself with the test hooks' frame script put in front
// of its own, and its form id written in as the runtime does.

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const HERE = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
export const REPO = path.resolve(HERE, "..", "..");
export const AS2SWF = path.join(REPO, "tools", "as2swf", "as2swf.py");
export const PLACEHOLDER = "!}id}!";

export function compileMovie(sources, output) {
  const r = spawnSync("python3", [AS2SWF, "-o", output, ...sources], { encoding: "utf8", timeout: 60000 });
  if (r.status !== 0) {
    throw new Error(`as2swf failed for ${sources.join(" ")}: ${r.stderr || r.error || r.signal}`);
  }
  return fs.readFileSync(output);
}

// The tags of an uncompressed SWF: [{code, start, end}] with start/end the byte range of the
// whole tag (header included).
export function readTags(swf) {
  if (swf.toString("latin1", 0, 3) !== "FWS") throw new Error("not an uncompressed SWF file");
  if (swf.readUInt32LE(4) !== swf.length) throw new Error("SWF header length does not match the file");
  const nbits = swf[8] >> 3;
  let pos = 8 + Math.ceil((5 + 4 * nbits) / 8) + 4;
  const tags = [];
  while (pos < swf.length) {
    const start = pos;
    const header = swf.readUInt16LE(pos);
    pos += 2;
    let size = header & 0x3f;
    if (size === 0x3f) {
      size = swf.readUInt32LE(pos);
      pos += 4;
    }
    pos += size;
    if (pos > swf.length) throw new Error("SWF tag runs past the end of the file");
    tags.push({ code: header >> 6, start, end: pos });
    if (header >> 6 === 0) break;
  }
  return tags;
}

// The bridge with extra DoAction tags (whole tags, from another SWF) in front of its first.
export function withFrontScripts(bridge, donor) {
  const doActions = readTags(donor).filter((t) => t.code === 12);
  const first = readTags(bridge).find((t) => t.code === 12);
  if (!first || doActions.length === 0) throw new Error("no DoAction tag to combine");
  const out = Buffer.concat([
    bridge.subarray(0, first.start),
    ...doActions.map((t) => donor.subarray(t.start, t.end)),
    bridge.subarray(first.start),
  ]);
  out.writeUInt32LE(out.length, 4);
  return out;
}

export function countPlaceholders(swf) {
  let count = 0;
  for (let at = swf.indexOf(PLACEHOLDER); at >= 0; at = swf.indexOf(PLACEHOLDER, at + 1)) count++;
  return count;
}

// What the runtime does before loading the bridge: the first "!}id}!" becomes the form id as
// six digits.
export function withFormId(swf, formId) {
  const out = Buffer.from(swf);
  const at = out.indexOf(PLACEHOLDER);
  if (at < 0) throw new Error("the bridge has no form id placeholder");
  out.write(String(formId).padStart(6, "0"), at, "latin1");
  return out;
}

// Writes "~swdN.swf" (the bridge) and "~swdN.dat" (the user's movie) for form formId into dir.
export function writeFormFiles(dir, formId, bridgeCopy, userMovie) {
  const n = formId + 1;
  fs.writeFileSync(path.join(dir, `~swd${n}.swf`), withFormId(bridgeCopy, formId));
  fs.writeFileSync(path.join(dir, `~swd${n}.dat`), userMovie);
  return { bridge: `~swd${n}.swf`, movie: `~swd${n}.dat` };
}
