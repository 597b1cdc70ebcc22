#!/usr/bin/env python3
"""The Debian package, as a user and a packager get it: built by CPack from
the build folder, it holds the plug-in bundles, the tool, the Standalone app,
the factory presets, the manual pages and the copyright under /usr; the
tool unpacked from it renders, an LV2 host finds the plug-in in it, and
lintian finds no error in it.

Usage: deb_tests.py BUILD_DIR
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

BUILD = None
URI = "https://quorvanex.example/plugins/brindlecrest"


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=600, **kw)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        out = os.path.join(cls.tmp.name, "out")
        r = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out)
        if r.returncode != 0:
            raise AssertionError("cpack failed:\n" + r.stdout + r.stderr)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError("cpack made %r, not one .deb" % debs)
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.tmp.name, "root")
        r = run("dpkg-deb", "-x", cls.deb, cls.root)
        if r.returncode != 0:
            raise AssertionError(r.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_name_and_control_fields(self):
        version = self.field("Version")
        self.assertEqual(os.path.basename(self.deb), "brindlecrest_%s_amd64.deb" % version)
        self.assertRegex(version, r"^\d+\.\d+\.\d+$")
        depends = self.field("Depends")
        # From dpkg-shlibdeps: the libraries the binaries link to, versioned.
        for lib in ("libc6 (>=", "libsndfile1 (>=", "libebur128-1 (>=", "libasound2 (>="):
            self.assertIn(lib, depends)
        self.assertEqual(self.field("Section"), "sound")
        self.assertTrue(self.field("Description").count("\n") >= 3, "no long description")

    def test_file_list(self):
        listing = run("dpkg-deb", "-c", self.deb).stdout
        files = set()
        for line in listing.splitlines():
            path = line.split(None, 5)[5]
            self.assertTrue(path.startswith("./usr/"), path)
            files.add(path[2:])
            if not path.endswith("/"):
                # Owned by root, no write bit for others.
                self.assertIn("root/root", line, line)
                self.assertNotRegex(line.split()[0], r"^.{8}w", line)

        def count(pattern):
            return len([f for f in files if re.fullmatch(pattern, f)])

        for path in (
            "usr/lib/lv2/Brindlecrest.lv2/manifest.ttl",
            "usr/lib/lv2/Brindlecrest.lv2/dsp.ttl",
            "usr/lib/lv2/Brindlecrest.lv2/libBrindlecrest.so",
            "usr/lib/vst3/Brindlecrest.vst3/Contents/x86_64-linux/Brindlecrest.so",
            "usr/lib/vst/Brindlecrest.so",
            "usr/bin/brindlecrest",
            "usr/bin/brindlecrest-standalone",
            "usr/share/man/man1/brindlecrest.1.gz",
            "usr/share/man/man1/brindlecrest-standalone.1.gz",
            "usr/share/doc/brindlecrest/copyright",
            "usr/share/doc/brindlecrest/changelog.gz",
            "usr/share/applications/brindlecrest-standalone.desktop",
        ):
            self.assertIn(path, files)
        self.assertEqual(count(r"usr/lib/lv2/Brindlecrest\.lv2/presets/[a-z-]+\.ttl"), 12)
        self.assertEqual(count(r"usr/share/vst3/presets/Quorvanex/Brindlecrest/[^/]+\.vstpreset"), 12)
        self.assertEqual(count(r"usr/share/brindlecrest/presets/[a-z-]+\.state"), 12)
        self.assertEqual(count(r"usr/share/brindlecrest/presets/fxp/[^/]+\.fxp"), 12)

    def test_unpacked_tool_renders_and_lv2_host_finds_the_plugin(self):
        tool = os.path.join(self.root, "usr/bin/brindlecrest")
        out = os.path.join(self.tmp.name, "demo.wav")
        state = os.path.join(self.root, "usr/share/brindlecrest/presets/crunch.state")
        r = run(tool, "render", "-o", out, "--state", state, "--tail", "0.5", "-q")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(4), b"RIFF")
        self.assertGreater(os.path.getsize(out), 100000)
        r = run("man", "-l", "-P", "cat", os.path.join(self.root, "usr/share/man/man1/brindlecrest.1.gz"),
                env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("measure aliasing", r.stdout)
        r = run("lv2ls", env=dict(os.environ, LV2_PATH=os.path.join(self.root, "usr/lib/lv2")))
        self.assertIn(URI, r.stdout.split())

    def test_lintian_finds_no_error(self):
        r = run("lintian", "--allow-root", self.deb)
        errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], r.stdout)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
