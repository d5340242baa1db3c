#!/usr/bin/python3
"""Fetches the pinned OFL music fonts the program's music fonts are made from.

    fetch_smufl_fonts.py OUTDIR

installs the npm packages below into OUTDIR/node_modules with npm; where npm
is not installed, it downloads the same package files from the npm registry
and checks them against the pinned sha512 digests. Either way the result is
OUTDIR/node_modules/@vexflow-fonts/<name>/<name>.otf and LICENSE.txt.
"""

import base64
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tarfile
import urllib.request

PACKAGES = [
    # name, version, sha512 of the package file (the registry's "integrity")
    ("@vexflow-fonts/bravura", "1.0.2",
     "n3KC5hpv1CEoZCbMJ43WeUq71cIIycOUlWe2RU5OOIIKrQ9V8n0KV8v/oX/MDHokTXvUyTo4vJ2dsoMyMBeg4w=="),
    ("@vexflow-fonts/petaluma", "1.0.1",
     "ZsYtmFaLYhliBnvYDwD0V2MVmfF26Y6aARbNbV8poIPQNpJcQe2RdOyrQ49nExAXcDa1woSj7K6H2y7pPlIRkg=="),
]
REGISTRY = "https://registry.npmjs.org"


def with_npm(npm, out_dir):
    specs = ["%s@%s" % (name, version) for name, version, _ in PACKAGES]
    subprocess.run([npm, "install", "--prefix", out_dir, "--no-save", "--no-package-lock",
                    "--no-audit", "--no-fund", "--ignore-scripts"] + specs, check=True)


def without_npm(out_dir):
    for name, version, integrity in PACKAGES:
        short = name.split("/")[1]
        url = "%s/%s/-/%s-%s.tgz" % (REGISTRY, name, short, version)
        with urllib.request.urlopen(url, timeout=120) as response:
            data = response.read()
        digest = base64.b64encode(hashlib.sha512(data).digest()).decode()
        if digest != integrity:
            raise SystemExit("%s@%s: the download does not match its pinned digest" % (name, version))
        target = os.path.join(out_dir, "node_modules", name)
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as tar:
            for member in tar.getmembers():
                parts = member.name.split("/")
                if not member.isfile() or len(parts) != 2 or parts[0] != "package":
                    continue
                with open(os.path.join(target, parts[1]), "wb") as f:
                    f.write(tar.extractfile(member).read())


def main(argv):
    if len(argv) != 2:
        raise SystemExit(__doc__)
    out_dir = os.path.abspath(argv[1])
    os.makedirs(out_dir, exist_ok=True)
    npm = shutil.which("npm")
    if npm:
        with_npm(npm, out_dir)
    else:
        without_npm(out_dir)
    for name, _, _ in PACKAGES:
        short = name.split("/")[1]
        for file_name in (short + ".otf", "LICENSE.txt"):
            path = os.path.join(out_dir, "node_modules", name, file_name)
            if not os.path.isfile(path):
                raise SystemExit("missing after install: " + path)


if __name__ == "__main__":
    main(sys.argv)
