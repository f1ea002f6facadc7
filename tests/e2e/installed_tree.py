"""What the tests of an installed tree share: its trund, run without
COMSPEC and with a PATH that holds no build tree, archives a file with the
interpreter and the archiver installed beside it."""

from harness import Workspace, archive_is_sound, clock_at, entry_bytes, run_trund


def assert_archives_with_its_own_stand_ins(test, trund):
    ws = Workspace()
    test.addCleanup(ws.close)
    log = ws.write("c/LOGS/CALLS.LOG", b"a call\r\n" * 100)
    ws.write("c/work/trund.cfg", b"100\r\nC:\\LOGS\\CALLS.LOG\r\nD:\\ARC\r\n")
    ws.dir("d/ARC")
    env = dict(clock_at("1996-06-14 09:05:30"), PATH="/usr/bin:/bin")
    status, out = run_trund(ws.root / "c/work", drives=f"C={ws.root / 'c'};D={ws.root / 'd'}", env_extra=env,
                            executable=trund)
    test.assertEqual(status, 0)
    test.assertTrue(out.startswith(b"\r\npkzip -a D:\\ARC\\060905 C:\\LOGS\\CALLS.LOG\r\nAdding: CALLS.LOG"), out)
    archive = ws.root / "d/ARC/060905.ZIP"
    test.assertEqual(entry_bytes(archive, "CALLS.LOG"), b"a call\r\n" * 100)
    test.assertTrue(archive_is_sound(archive))
    test.assertFalse(log.exists())
