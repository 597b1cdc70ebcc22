#!/usr/bin/env python3
"""The built LV2 plug-in in jalv, a real LV2 host (its console on a JACK
server with the dummy driver): the values the host shows right after
instantiation, after it loads a factory preset, and after it restores a
saved state.

Usage: jalv_test.py LV2_BUNDLE PRESETS_JSON

Exits 77 (CTest's "skipped") with a message when jalv or jackd cannot run.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

URI = "https://quorvanex.example/plugins/brindlecrest"
BUNDLE = None
PRESETS = None
SERVER = "brindlecrest-jalv-test"


def jack_env(home):
    env = dict(os.environ, HOME=home, JACK_DEFAULT_SERVER=SERVER, JACK_NO_AUDIO_RESERVATION="1",
               LV2_PATH=os.path.dirname(BUNDLE))
    return env


class JackServer:
    """A JACK server with the dummy driver, for as long as the tests run."""

    def __init__(self, home):
        self.env = jack_env(home)
        self.proc = None
        for _ in range(5):
            self.proc = subprocess.Popen(["jackd", "-n", SERVER, "--no-realtime", "-d", "dummy", "-r", "48000",
                                          "-p", "256"], env=self.env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True)
            waited = subprocess.run(["timeout", "5", "jack_wait", "-w"], env=self.env, capture_output=True)
            if waited.returncode == 0 and self.proc.poll() is None:
                return
            self.stop()
            time.sleep(1)
        self.proc = None

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


def run_jalv(env, commands, *options):
    """Runs jalv's console with the commands typed one by one (a pause after
    each, as a user types), then ends its input. Returns what it printed."""
    proc = subprocess.Popen(["jalv", *options, URI], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, start_new_session=True)
    try:
        time.sleep(2)
        for command in commands:
            proc.stdin.write(command + "\n")
            proc.stdin.flush()
            time.sleep(1)
        out, _ = proc.communicate(timeout=20)  # ends its input
    except (subprocess.TimeoutExpired, BrokenPipeError):
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
    return out


def control_dumps(output):
    """Every listing of the controls jalv printed, in order: {symbol: value}."""
    dumps, current = [], {}
    for line in output.splitlines():
        line = line.lstrip("> ")
        m = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*) = (-?[0-9.]+)", line.strip())
        if not m:
            continue
        if m.group(1) in current:
            dumps.append(current)
            current = {}
        current[m.group(1)] = float(m.group(2))
    if current:
        dumps.append(current)
    return dumps


def preset_values(name):
    """A factory preset's settings as the host shows them: switches as 0 or 1."""
    preset = next(p for p in PRESETS if p["name"] == name)
    return {k: (1.0 if v == "on" else 0.0 if v == "off" else float(v)) for k, v in preset["settings"].items()}


class JalvShowsRealValues(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.server = JackServer(cls.tmp.name)
        if cls.server.proc is None:
            raise unittest.SkipTest("the JACK server (dummy driver) did not start")
        cls.env = jack_env(cls.tmp.name)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.tmp.cleanup()

    def last_controls(self, output):
        dumps = control_dumps(output)
        self.assertTrue(dumps, output[-2000:])
        self.assertEqual(len(dumps[-1]), 60, "every input port is listed")
        return dumps[-1]

    def test_defaults_after_instantiation(self):
        shown = self.last_controls(run_jalv(self.env, ["controls"]))
        self.assertEqual(shown["cab"], 8.0)
        self.assertEqual(shown["volume"], 0.5)
        self.assertEqual(shown["PEDAL_CHORUS198"], 1.0)
        self.assertEqual(shown["PEDAL_DelayORDER4"], 3.0)
        self.assertEqual(shown["reverb"], 0.0)

    def test_a_factory_preset_sets_every_value_it_names(self):
        # The preset is picked from the list, as a user does (jalv reads a
        # preset's file when it lists the presets).
        out = run_jalv(self.env, ["presets", "preset %s/presets/crunch" % URI, "controls"])
        self.assertIn("Classic Crunch", out)
        shown = self.last_controls(out)
        for symbol, value in preset_values("crunch").items():
            self.assertAlmostEqual(shown[symbol], value, places=5, msg=symbol)
        self.assertNotIn("hqReverb", preset_values("crunch"))
        self.assertEqual(shown["hqReverb"], 0.0)  # not in the preset: the default

    def test_a_saved_state_is_restored(self):
        # A state as a host saves it (port values and the plug-in's own
        # state), made from a factory preset's description.
        with open(os.path.join(BUNDLE, "presets", "lead-delay.ttl")) as f:
            text = f.read()
        text = re.sub(r"<%s/presets/lead-delay>" % re.escape(URI), "<>", text)
        state = os.path.join(self.tmp.name, "state")
        os.makedirs(state, exist_ok=True)
        with open(os.path.join(state, "state.ttl"), "w") as f:
            f.write(text)
        shown = self.last_controls(run_jalv(self.env, ["controls"], "-l", state))
        for symbol, value in preset_values("lead-delay").items():
            self.assertAlmostEqual(shown[symbol], value, places=5, msg=symbol)


def main():
    global BUNDLE, PRESETS
    BUNDLE = os.path.abspath(sys.argv[1])
    with open(sys.argv[2]) as f:
        PRESETS = json.load(f)["presets"]
    if os.environ.get("BC_SKIP_REASON"):
        print("jalv_test: skipped: %s" % os.environ["BC_SKIP_REASON"])
        return 77
    for tool in ("jalv", "jackd", "jack_wait", "timeout"):
        if shutil.which(tool) is None:
            print("jalv_test: skipped: '%s' is not installed (tools/setup.sh installs it)" % tool)
            return 77
    result = unittest.main(argv=[sys.argv[0]], exit=False, verbosity=2).result
    if result.skipped and not result.failures and not result.errors and result.testsRun <= len(result.skipped):
        print("jalv_test: skipped: %s" % result.skipped[0][1])
        return 77
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
