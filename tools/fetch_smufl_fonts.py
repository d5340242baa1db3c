#!/usr/bin/python3
"""Fetches the pinned OFL music fonts the program's music fonts are made from.

    fetch_smufl_fonts.py OUTDIR

installs the npm packages below at their pinned versions into
OUTDIR/node_modules with npm. The result is
OUTDIR/node_modules/@vexflow-fonts/<name>/<name>.otf and LICENSE.txt.
"""

import os
import shutil
import subprocess
import sys

PACKAGES = [
    ("@vexflow-fonts/bravura", "1.0.2"),
    ("@vexflow-fonts/petaluma", "1.0.1"),
]


def main(argv):
    if len(argv) != 2:
        raise SystemExit(__doc__)
    out_dir = os.path.abspath(argv[1])
    os.makedirs(out_dir, exist_ok=True)
    npm = shutil.which("npm")
    if not npm:
        raise SystemExit("npm is needed to fetch the music font sources (scripts/install-deps.sh installs it)")
    specs = ["%s@%s" % (name, version) for name, version in PACKAGES]
    subprocess.run([npm, "install", "--prefix", out_dir, "--no-save", "--no-package-lock",
                    "--no-audit", "--no-fund", "--ignore-scripts"] + specs, check=True)
    for name, _ in PACKAGES:
        short = name.split("/")[1]
        for file_name in (short + ".otf", "LICENSE.txt"):
            path = os.path.join(out_dir, "node_modules", name, file_name)
            if not os.path.isfile(path):
                raise SystemExit("missing after install: " + path)


if __name__ == "__main__":
    main(sys.argv)
