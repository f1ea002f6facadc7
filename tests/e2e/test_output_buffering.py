"""Standard output written through the host's buffer gives the same bytes,
in the same order, as written one byte per call (TRUND_UNBUFFERED=1): in
every outcome, with a child writing to the same output, with output that
cannot be written, and when a signal ends trund while it waits for a key."""

import os
import signal
import subprocess
import tempfile
import time

import harness
from archive_run import AT, ArchiveRun, echo, target_failure
from harness import clock_at, trund_environment

CONFIG_FAILURE = (b"\r\nError, invalid configuration file or file not found!\r\n"
                  b"\r\nPress any key to continue... ")
BOTH_WAYS = ({}, {"TRUND_UNBUFFERED": "1"})


class OutputBothWays(ArchiveRun):
    def outputs(self, run):
        """run(env_extra) for each way of writing; answers the two results."""
        return [run(dict(way)) for way in BOTH_WAYS]

    def test_every_outcome_gives_the_same_bytes(self):
        self.watched(content=b"x" * 1234)
        cases = [
            # (trund.cfg, extra environment, standard input, expected output)
            (b"5000\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n", {}, b"",
             b"\r\nCheck  1234  against  5000 \r\n"),
            (b"5000\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n", {"NO87": "no coprocessor"}, b"",
             b"no coprocessor\r\n\r\nCheck  1234  against  5000 \r\n"),
            (b"5000\r\nC:\\LOGS\\MISSING.LOG\r\nD:\\ARC\r\n", {}, b"q", target_failure(b"C:\\LOGS\\MISSING.LOG")),
            (b"not a number\r\n", {}, b"", CONFIG_FAILURE),
        ]
        for config, env, stdin, expected in cases:
            with self.subTest(config=config, env=env):
                self.ws.write("c/work/trund.cfg", config)
                results = self.outputs(lambda way: harness.run_trund(self.work, drives=self.drives, stdin=stdin,
                                                                     env_extra=dict(env, **way)))
                self.assertEqual(results, [(0, expected)] * 2)

    def test_a_child_writing_to_the_same_output_comes_between_in_order(self):
        command = b"pkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG"
        self.config(b"C:\\LOGS\\CALLS.LOG")
        # The interpreter finds it on PATH before the bundled one.
        wrapper = self.ws.write("c/interposed/pkzip", "#!/bin/sh\nprintf 'from the child\\r\\n'\nexec '%s' \"$@\"\n"
                                % harness.program("pkzip"))
        wrapper.chmod(0o755)
        harness.put_first_on_path(self, wrapper.parent)

        def run(way):
            self.watched()
            for name in os.listdir(self.arc):
                os.unlink(self.arc / name)
            return self.run_here(env_extra=way)

        buffered, unbuffered = self.outputs(run)
        self.assertEqual(buffered, unbuffered)
        status, out = buffered
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(echo(command) + b"from the child\r\n"), out)

    def test_output_that_cannot_be_written_changes_nothing_else(self):
        self.config(b"C:\\LOGS\\CALLS.LOG")
        for target in ("closed pipe", "/dev/full"):
            with self.subTest(target):
                def run(way):
                    path = self.watched()
                    for name in os.listdir(self.arc):
                        os.unlink(self.arc / name)
                    if target == "/dev/full":
                        with open("/dev/full", "wb") as full:
                            status, _ = self.run_here(env_extra=way, stdout=full)
                    else:
                        reader, writer = os.pipe()
                        os.close(reader)
                        try:
                            status, _ = self.run_here(env_extra=way, stdout=writer)
                        finally:
                            os.close(writer)
                    return status, os.path.exists(path), sorted(os.listdir(self.arc))

                buffered, unbuffered = self.outputs(run)
                # Whether the archiver, writing to the same output, keeps
                # the file is its own affair; trund does the same both ways.
                self.assertEqual(buffered, unbuffered)
                self.assertEqual(buffered[0], 0)
                self.assertEqual(buffered[2], ["060905.ZIP"])

    def test_a_signal_during_the_key_wait_finds_the_whole_prompt_written(self):
        for way in BOTH_WAYS:
            with self.subTest(way=way), tempfile.TemporaryFile() as out:
                key_reader, key_writer = os.pipe()  # no key ever comes
                trund = subprocess.Popen([str(harness.program())], cwd=self.work, stdin=key_reader, stdout=out,
                                         env=trund_environment(self.drives, way), start_new_session=True)
                os.close(key_reader)
                try:
                    deadline = time.monotonic() + 10
                    while os.pread(out.fileno(), 4096, 0) != CONFIG_FAILURE and time.monotonic() < deadline:
                        time.sleep(0.01)
                    trund.send_signal(signal.SIGTERM)
                    status = trund.wait(timeout=10)
                finally:
                    os.close(key_writer)
                    if trund.poll() is None:
                        trund.kill()
                        trund.wait()
                self.assertEqual(status, -signal.SIGTERM)
                self.assertEqual(os.pread(out.fileno(), 4096, 0), CONFIG_FAILURE)


if __name__ == "__main__":
    harness.main()
