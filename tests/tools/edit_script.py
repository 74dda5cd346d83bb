"""What the movanto-edit checks share: a script run through the tool in a working folder, and the
failures collected as they are printed."""
import os
import subprocess

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def edit(tool, work, script, *args):
    """Runs the script (written to the working folder) with the tool's arguments there, headless:
    the exit code, standard output and standard error."""
    path = os.path.join(work, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    r = subprocess.run([tool, *args, path], capture_output=True, text=True, timeout=120, cwd=work,
                       env=dict(os.environ, MOVANTO_HEADLESS="1"))
    return r.returncode, r.stdout, r.stderr
