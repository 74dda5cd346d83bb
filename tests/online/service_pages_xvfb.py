#!/usr/bin/python3
"""Runs movanto as ./run.sh starts it (fresh home, openbox, an X server of its own) with an
installation whose "install.cfg" names the test service (tests/online/oxu_server.py over TLS),
and an "xdg-open" shim first on PATH that writes down every address it is handed:

- "Services" > "Service site Web..." (service 6, whose service answers an address and two
  parameters) opens the address with "?" and "&" joining the parameters, escaped as python3's
  urllib.parse.quote escapes them;
- "Aide" > "Communauté de savoirs..." with a typed question: the service receives the question,
  url-decoded equal, and the answer's page opens;
- "Services" > "Mon site Web ORVEL..." with an address typed and confirmed opens it; opened again
  it shows the remembered address, and "OK" opens it without the service being asked.

Usage: service_pages_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, start, xdo  # noqa: E402
from online_access_xvfb import EMAIL, PASSWORD, program_folder  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract", "openssl")
PARAMETERS = [("user", "ana & bob"), ("ville", "Orléans/Été?")]
QUESTION = "Comment graver un DVD ?"
PAGE = "https://example.org/ana-page"


def quote(text):
    """EscapeUrlText's escaping: Python's quote with the same safe bytes, hex digits lower case."""
    import re
    safe = "!\"'()*-._"
    return re.sub("%[0-9A-F]{2}", lambda m: m.group(0).lower(), urllib.parse.quote(text, safe=safe))


def opened(log):
    return open(log).read().splitlines() if os.path.exists(log) else []


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.3)
    return predicate()


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        service = os.path.join(root, "service")
        os.makedirs(service)
        services = os.path.join(root, "services.xml")
        params = "".join('<parameter name="%s" value="%s"/>' % (n, v.replace("&", "&amp;")) for n, v in PARAMETERS)
        with open(services, "w") as f:
            f.write('<services><service id="2" key="album" name="ORVEL Album en ligne" '
                    'registration="https://example.org/r" forgotten="https://example.org/f"/>'
                    '<service id="6" key="website" name="Site" address="https://example.org/site">'
                    f'{params}</service></services>')
        album = os.path.join(root, "album.json")
        with open(album, "w") as f:
            json.dump({"webpage": PAGE, "folders": []}, f)
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "oxu_server.py"), "--dir", service, "--tls",
                                   "--account", f"{EMAIL}:{PASSWORD}", "--services", services, "--album", album])
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not os.path.exists(os.path.join(service, "port")):
            time.sleep(0.1)
        port = open(os.path.join(service, "port")).read().strip()
        shim = os.path.join(root, "shim")
        os.makedirs(shim)
        log = os.path.join(root, "opened.txt")
        with open(os.path.join(shim, "xdg-open"), "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{log}'\n")
        os.chmod(os.path.join(shim, "xdg-open"), 0o755)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            server.terminate()
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO",
                     "MOVANTO_KEYRING", "MOVANTO_OXU_ACCOUNTS", "MOVANTO_COMPONENT_DIR"):
            env.pop(name, None)
        home = os.path.join(root, "home")
        env.update(HOME=home, MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), PATH=shim + os.pathsep + env.get("PATH", ""),
                   MOVANTO_PROGRAM_DIR=program_folder(program, root, port, os.path.join(service, "ca.pem")))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo, frame = start(program, env)
            if not frame:
                return report(["no main frame within 60 s"])
            time.sleep(2.0)
            # The service link: its address and its two parameters.
            xdo(env, "windowactivate", "--sync", frame)
            if rs.choose(env, root, frame, "Services", "Service", failures, "the service link"):
                wanted = "https://example.org/site?" + "&".join(f"{quote(n)}={quote(v)}" for n, v in PARAMETERS)
                if not wait_for(lambda: wanted in opened(log), 20):
                    failures.append(f"the service link opened {opened(log)}, not {wanted}")
            # The knowledge community with a typed question.
            xdo(env, "windowactivate", "--sync", frame)
            if rs.choose(env, root, frame, "Aide", "Communauté", failures, "the knowledge base"):
                dialog = rs.new_window(env, "^Trouver des savoirs", timeout=30)
                if not dialog:
                    failures.append("the knowledge base asked no question")
                else:
                    fields = rs.edit_fields(rs.screen(env, root, "knowledge.png"), rs.window_rect(env, dialog),
                                            width=100)
                    if not fields:
                        failures.append("the question dialog shows no field")
                    else:
                        rs.click(env, *rs.centre(fields[0]))
                        time.sleep(0.5)
                        xdo(env, "type", "--delay", "40", QUESTION)
                        xdo(env, "key", "Return")
                        requests = os.path.join(service, "requests.log")
                        asked = lambda: [json.loads(line.split(" ", 2)[2]) for line in opened(requests)
                                         if line.startswith("GET /knowledge ")]
                        if not wait_for(lambda: asked(), 20):
                            failures.append("the service received no question")
                        elif asked()[0].get("q") != [QUESTION]:
                            failures.append(f"the service received {asked()[0]}, not {QUESTION!r}")
                        answer = "https://127.0.0.1/community-answers?q=" + urllib.parse.quote(QUESTION, safe="")
                        if not wait_for(lambda: any(a.startswith("https://127.0.0.1/community-answers")
                                                    for a in opened(log)), 20):
                            failures.append(f"the answer page did not open ({opened(log)}; wanted {answer})")
            # The web page: typed and confirmed, then remembered.
            for turn in (1, 2):
                xdo(env, "windowactivate", "--sync", frame)
                if not rs.choose(env, root, frame, "Services", "Mon", failures, f"the web page ({turn})"):
                    break
                dialog = rs.new_window(env, "^Mon site Web ORVEL", timeout=30)
                if not dialog:
                    failures.append(f"the web page dialog did not open ({turn})")
                    break
                before = len([a for a in opened(log) if a == PAGE])
                if turn == 1:
                    fields = rs.edit_fields(rs.screen(env, root, "webpage.png"), rs.window_rect(env, dialog),
                                            width=100)
                    if not fields:
                        failures.append("the web page dialog shows no address field")
                        break
                    rs.click(env, *rs.centre(fields[0]))
                    xdo(env, "key", "ctrl+a")
                    xdo(env, "type", "--delay", "30", PAGE)
                    xdo(env, "key", "Return")
                else:
                    mark = len(opened(os.path.join(service, "requests.log")))
                    xdo(env, "windowactivate", "--sync", dialog)
                    xdo(env, "key", "Return")
                if not wait_for(lambda: len([a for a in opened(log) if a == PAGE]) > before, 20):
                    failures.append(f"the web page did not open ({turn}): {opened(log)}")
                if turn == 2:
                    later = opened(os.path.join(service, "requests.log"))[mark:]
                    if any("/xml/" in line for line in later):
                        failures.append(f"the remembered web page asked the service: {later}")
                wait_for(lambda: not rs.window_rect(env, dialog), 10)
            close_with_alt_f4(env, demo, frame, failures, "Alt+F4")
        finally:
            if failures and demo:
                print("the program's standard error:", demo.err()[-2000:])
                print("opened:", opened(log))
            if demo:
                demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
            server.send_signal(signal.SIGINT)
            server.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
