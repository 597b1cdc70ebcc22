#!/usr/bin/env python3
"""tools/install-plugins.sh: the per-user install and its --uninstall, which
removes what the install put there and nothing a user made or changed.

Usage: install_plugins_test.py BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

BUILD = None
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "install-plugins.sh")


def run(*args):
    return subprocess.run(["bash", SCRIPT, *args], capture_output=True, text=True, timeout=300)


def tree(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


class InstallPlugins(unittest.TestCase):
    def test_install_then_uninstall_leaves_only_the_users_files(self):
        with tempfile.TemporaryDirectory() as dest:
            for _ in range(2):  # installing again changes nothing
                r = run("--dest", dest, "--build", BUILD)
                self.assertEqual(r.returncode, 0, r.stderr)
            files = tree(dest)
            for path in (".lv2/Brindlecrest.lv2/manifest.ttl", ".vst/Brindlecrest.so",
                         ".vst3/Brindlecrest.vst3/Contents/x86_64-linux/Brindlecrest.so"):
                self.assertIn(path, files)
            for folder, ext in ((".vst3/presets/Quorvanex/Brindlecrest/", ".vstpreset"),
                                (".vst/Brindlecrest-presets/", ".fxp"),
                                (".local/share/brindlecrest/presets/", ".state")):
                self.assertEqual(len([f for f in files if f.startswith(folder) and f.endswith(ext)]), 12, folder)
            with open(os.path.join(dest, ".local/share/brindlecrest/installed.txt")) as f:
                lines = f.read().splitlines()
            self.assertEqual(len(lines), 3 + 36)

            presets = os.path.join(dest, ".vst3/presets/Quorvanex/Brindlecrest")
            with open(os.path.join(presets, "Classic Crunch.vstpreset"), "ab") as f:
                f.write(b"saved over by the user")
            with open(os.path.join(presets, "My Sound.vstpreset"), "wb") as f:
                f.write(b"the user's own")
            with open(os.path.join(dest, ".lv2", "other.txt"), "w") as f:
                f.write("another plug-in's")

            r = run("--uninstall", "--dest", dest)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("kept", r.stderr)
            self.assertEqual(tree(dest), [".lv2/other.txt",
                                          ".vst3/presets/Quorvanex/Brindlecrest/Classic Crunch.vstpreset",
                                          ".vst3/presets/Quorvanex/Brindlecrest/My Sound.vstpreset"])
            self.assertFalse(os.path.exists(os.path.join(dest, ".vst")))

            r = run("--uninstall", "--dest", dest)
            self.assertEqual(r.returncode, 1)
            self.assertIn("nothing to uninstall", r.stderr)

    def test_help_and_bad_options(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("--uninstall", r.stdout)
        self.assertNotIn("set -", r.stdout)
        with tempfile.TemporaryDirectory() as empty:
            for args, status in ((["--bogus"], 2), (["--dest"], 2), (["--dest", empty, "--build", empty], 1)):
                with self.subTest(args=args):
                    r = run(*args)
                    self.assertEqual(r.returncode, status)
                    self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
