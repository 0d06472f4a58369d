// The checks of a movie-tier run: recorded by group, printed one line per group, failing ones
// with what was seen.

const results = new Map(); // group -> [{name, ok, detail}]

export function record(group, name, ok, detail = "") {
  if (!results.has(group)) results.set(group, []);
  results.get(group).push({ name, ok: !!ok, detail });
}

export function equal(group, name, actual, expected) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  record(group, name, a === e, `got ${a}, expected ${e}`);
}

// Prints every group and the summary line; returns the number of failed checks.
export function report() {
  let failed = 0;
  let passed = 0;
  for (const [group, list] of results) {
    const bad = list.filter((r) => !r.ok);
    failed += bad.length;
    passed += list.length - bad.length;
    console.log(`${bad.length ? "FAIL" : "ok  "} ${group} (${list.length} checks)`);
    for (const r of bad) console.log(`       ${r.name}: ${r.detail}`);
  }
  console.log(`movie: ${passed} passed, ${failed} failed`);
  return failed;
}
