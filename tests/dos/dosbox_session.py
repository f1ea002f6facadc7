"""Runs DOS programs under a headless DOSBox: many cases in one start.

Each case has its own host directories, mounted as drives (C: and, when it
has one, D:) while it runs; the DOS build's programs are on Y: and each
case's results on X:. A case's program runs with standard output
redirected to a file (or to the screen), standard input from a file or the
keyboard, after keys put into the BIOS keyboard buffer; afterwards the exit
status is noted and, when asked, the text screen saved."""

import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

INSTALL_HINT = ("dosbox is not installed: run scripts/install-deps.sh "
                "(or apt-get install dosbox) to run the DOS tests")

SECONDS_PER_START = 15
SECONDS_PER_CASE = 3
# The exit statuses told apart: 0, any of 1 to 254 (as 1), and 255.
STATUS_LEVELS = (0, 1, 255)


@dataclass
class Case:
    """One run of a DOS program. `drives` maps a drive letter ("C", "D")
    to {relative path: bytes, or a size for a sparse file}; `cwd` is the DOS directory it runs in;
    `program` the command (a program on Y:, with its arguments); `stdin`
    bytes for a redirected standard input, or None for the keyboard;
    `redirect_stdout` False to leave standard output on the screen;
    `keys` words for KEYSTUFF (scan code and character, "1C0D");
    `environment` variables set for the run."""
    name: str
    program: str = "TRUND"
    drives: dict = field(default_factory=lambda: {"C": {}})
    cwd: str = "\\"
    stdin: bytes | None = b""
    redirect_stdout: bool = True
    keys: list = field(default_factory=list)
    environment: dict = field(default_factory=dict)
    save_screen: bool = False
    # the text screen set by SETMODE for the run: "40", "43", "50" or None
    screen_mode: str | None = None
    # DOS commands run before the program (after the screen is cleared and
    # set, before the keys)
    before: list = field(default_factory=list)
    # the DOS version reported for the run ("2 0"), by DOSBox's VER SET
    dos_version: str | None = None


@dataclass
class Screen:
    mode: int
    columns: int
    rows: int
    cursor_row: int
    cursor_column: int
    page: int
    cursor_shape: int
    cells: bytes  # character, attribute, row by row

    def text_row(self, row):
        """Row `row` (0-based) as its characters."""
        start = row * self.columns * 2
        return self.cells[start:start + self.columns * 2:2]

    def attribute_row(self, row):
        start = row * self.columns * 2
        return self.cells[start + 1:start + self.columns * 2:2]

    def text(self):
        return [self.text_row(r) for r in range(self.rows)]


@dataclass
class Result:
    status: str | None      # "0", "1" (any of 1 to 254) or "255"; None: it never ended
    stdout: bytes | None
    screen: Screen | None
    # what each drive's directory holds after the run
    drives: dict


def parse_screen(data):
    if len(data) < 10 or data[:2] != b"SC":
        raise ValueError("not a saved screen")
    mode, columns, rows, row, column, page, start, end = data[2:10]
    return Screen(mode, columns, rows, row, column, page, start << 8 | end, data[10:])


def dosbox_available():
    return shutil.which("dosbox") is not None


def _snapshot(directory):
    files = {}
    for path in sorted(Path(directory).rglob("*")):
        if path.is_file():
            files[str(path.relative_to(directory))] = path.read_bytes()
    return files


def _lay_out(root, files):
    root.mkdir(parents=True, exist_ok=True)
    for relative, data in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(data, int):  # a sparse file of that size
            with open(path, "wb") as f:
                f.truncate(data)
        else:
            path.write_bytes(data)


def _script(tools, results, case_dirs, cases):
    lines = ["@echo off", f"mount y {tools} > NUL", f"mount x {results} > NUL"]
    for index, case in enumerate(cases):
        tag = f"X:\\R{index:03d}"
        for letter in case.drives:
            lines.append(f"mount -u {letter.lower()} > NUL")
            lines.append(f"mount {letter.lower()} {case_dirs[index] / letter} > NUL")
        first = sorted(case.drives)[0]
        lines += [f"{first.lower()}:", f"cd {case.cwd}"]
        lines += [f"set {name}={value}" for name, value in case.environment.items()]
        if case.save_screen:
            lines.append("cls")
        if case.screen_mode:
            lines.append(f"Y:\\SETMODE {case.screen_mode}")
        if case.dos_version:
            lines.append(f"ver set {case.dos_version}")
        lines += case.before
        if case.keys:
            lines.append("Y:\\KEYSTUFF " + " ".join(case.keys))
        command = f"Y:\\{case.program}"
        if case.stdin is not None:
            command += f" < {tag}\\IN.TXT"
        if case.redirect_stdout:
            command += f" > {tag}\\OUT.TXT"
        lines.append(command)
        # DOSBox's shell opens the file of a redirection even when the IF
        # is false, so each level has a file of its own, empty when false.
        for level in STATUS_LEVELS:
            lines.append(f"if errorlevel {level} echo S > {tag}\\S{level}.TXT")
        if case.save_screen:
            lines.append(f"Y:\\SCRSAVE {tag}\\SCREEN.BIN")
        if case.screen_mode:
            lines.append("Y:\\SETMODE 80")
        if case.dos_version:
            lines.append("ver set 5 0")
        lines += [f"set {name}=" for name in case.environment]
        lines.append("Y:")
        for letter in case.drives:
            lines.append(f"mount -u {letter.lower()} > NUL")
    lines.append("exit")
    return lines


CONFIG = """[sdl]
output=surface
[dosbox]
machine={machine}
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
"""


def run(cases, programs, machine="svga_s3"):
    """Runs the cases in one DOSBox start; `programs` are host files copied
    to Y:. Answers {case name: Result}. Raises RuntimeError without dosbox."""
    if not dosbox_available():
        raise RuntimeError(INSTALL_HINT)
    with tempfile.TemporaryDirectory(prefix="trund-dos-") as temporary:
        root = Path(temporary)
        tools, results = root / "y", root / "x"
        tools.mkdir()
        for program in programs:
            shutil.copy(program, tools / Path(program).name)
        case_dirs = []
        for index, case in enumerate(cases):
            case_dir = root / f"case{index:03d}"
            for letter, files in case.drives.items():
                _lay_out(case_dir / letter, files)
            case_dirs.append(case_dir)
            result_dir = results / f"R{index:03d}"
            result_dir.mkdir(parents=True)
            if case.stdin is not None:
                (result_dir / "IN.TXT").write_bytes(case.stdin)
        conf = root / "dosbox.conf"
        # DOSBox keeps its autoexec section in a buffer of 4 KiB and stops
        # on more (about a dozen cases): the cases run from a batch file.
        script = _script(tools, results, case_dirs, cases)
        (results / "CASES.BAT").write_text("\r\n".join(script[:1] + script[3:]) + "\r\n")
        conf.write_text(CONFIG.format(machine=machine) + "\n".join(script[:3] + ["X:\\CASES.BAT"]) + "\n")
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        limit = SECONDS_PER_START + SECONDS_PER_CASE * len(cases)
        process = subprocess.Popen(["dosbox", "-conf", str(conf), "-noconsole"], cwd=root, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        answers = {}
        for index, case in enumerate(cases):
            result_dir = results / f"R{index:03d}"
            out_file, screen_file = result_dir / "OUT.TXT", result_dir / "SCREEN.BIN"
            levels = [level for level in STATUS_LEVELS
                      if (result_dir / f"S{level}.TXT").exists() and (result_dir / f"S{level}.TXT").stat().st_size]
            status = str(levels[-1]) if levels else None
            answers[case.name] = Result(
                status=status,
                stdout=out_file.read_bytes() if out_file.exists() else None,
                screen=parse_screen(screen_file.read_bytes()) if screen_file.exists() else None,
                drives={letter: _snapshot(case_dirs[index] / letter) for letter in case.drives})
        return answers
