#!/usr/bin/python3
"""Runs movanto as ./run.sh starts it (fresh home, openbox, an X server of its own) with an
installation whose "install.cfg" names the test service (tests/online/oxu_server.py over TLS) and
its authority, as an installer writes them:

- "Services" shows the client's upload entries and "Données d'accès en ligne...";
- that entry opens the access-data manager, where the account is typed with xdotool and
  "Sauvegarder " stores it: the client's store and the keyring are 0600 and no file under HOME,
  the program's folders or the service's log holds the password;
- the next run logs in with the kept account: a photo of the media explorer sent through its list
  menu ("Charger les médias sélectionnés dans le Média Pool...") reaches the service without a
  question, and its log-in names the account;
- a run whose installation names a server with a certificate of another authority (beside the
  first server's CA) sends nothing and asks no access data: that server hears no request.

Usage: online_access_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, xdo  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract", "openssl", "convert")
EMAIL = "ana@example.org"
PASSWORD = "Secret-7q-mot"


def start_server(folder):
    server = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "oxu_server.py"), "--dir", folder, "--tls",
                               "--account", f"{EMAIL}:{PASSWORD}"])
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not os.path.exists(os.path.join(folder, "port")):
        time.sleep(0.1)
    return server, open(os.path.join(folder, "port")).read().strip()


def program_folder(program, root, port, ca):
    """The build tree's program folder seen through links, with the installer's install.cfg."""
    shipped = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(program))), "share", "movanto")
    folder = os.path.join(root, "program")
    os.makedirs(folder)
    for name in os.listdir(shipped):
        if name != "install.cfg":
            os.symlink(os.path.join(shipped, name), os.path.join(folder, name))
    write_install_cfg(folder, port, ca)
    return folder


def write_install_cfg(folder, port, ca):
    with open(os.path.join(folder, "install.cfg"), "w") as cfg:
        cfg.write(f"[oxu]\nServiceURL=https://127.0.0.1:{port}\nCAFile={ca}\n")


def photo_upload_run(road, root, folder, service, failures, what, count, reaches):
    """A run of the program that sends the folder's photos through the explorer's list menu; with
    reaches clear the service must hear nothing (what the program tells is confirmed)."""
    import online_album_xvfb as album
    if not rt.start_program(road, failures, what):
        return
    road.focus()
    if reaches:
        album.send_pictures(road.env, root, road.frame, folder, service, failures, count=count, asked=False)
    else:
        listing = rs.explorer_folder(road.env, root, road.frame, folder, failures, what)
        corner = (listing[2] - 30, listing[3] - 15) if listing else None
        if corner and rs.choose_in_popup(road.env, root, corner, "Sélectionner", failures, what, button="3"):
            time.sleep(1.0)
            rs.choose_in_popup(road.env, root, corner, "Charger", failures, what, button="3")
        if rs.new_window(road.env, "^Vos donn", timeout=10):
            failures.append(f"{what}: the program asked the access data of a service it cannot trust")
        for window in xdo(road.env, "search", "--onlyvisible", "--name", ".").stdout.split():
            if window != road.frame:
                print(what, "shows", xdo(road.env, "getwindowname", window).stdout.strip())
                xdo(road.env, "windowactivate", "--sync", window)
                xdo(road.env, "key", "Return")
        heard = os.path.join(service, "requests.log")
        if os.path.exists(heard) and open(heard).read().strip():
            failures.append(f"{what}: the server of another authority heard {open(heard).read().split()[:6]}")
    close_with_alt_f4(road.env, road.demo, road.frame, failures, "Alt+F4")
    road.demo.stop()
    road.demo = None


def password_holders(folders):
    found = []
    for folder in folders:
        out = subprocess.run(["grep", "-rl", "--", PASSWORD, folder], capture_output=True, text=True).stdout
        found += [line for line in out.splitlines() if line]
    return found


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        service = os.path.join(root, "service")
        server, port = start_server(service)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            server.terminate()
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO",
                     "MOVANTO_KEYRING", "MOVANTO_OXU_ACCOUNTS", "MOVANTO_COMPONENT_DIR"):
            env.pop(name, None)
        home = os.path.join(root, "home")
        env.update(HOME=home, MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"),
                   MOVANTO_PROGRAM_DIR=program_folder(program, root, port, os.path.join(service, "ca.pem")))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        road = rt.Road(program, root, env)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not rt.start_program(road, failures, "the first start"):
                return report(failures)
            road.focus()
            # The client's entries are there (the silent probe reached the service).
            bar = rs.menu_bar(env, root, road.frame)
            button, read = rs.find_word(env, root, bar, "Services", "menubar", light=False)
            if not button:
                return report([f"the menu bar shows no Services ({rs.shown(read)})"])
            box = rs.open_popup(env, root, rs.centre(button), "services")
            entry, read = rs.find_word(env, root, box, "album", "services", light=False) if box else (None, [])
            if not entry:
                failures.append(f"the Services menu shows no album upload ({rs.shown(read)})")
            xdo(env, "key", "Escape")
            time.sleep(0.5)
            if not rs.choose(env, root, road.frame, "Services", "accès", failures, "the access data entry"):
                return report(failures)
            dialog = rs.new_window(env, "^Donn.*es d.acc.*s en ligne", timeout=30)
            if not dialog:
                shown = [xdo(env, "getwindowname", w).stdout.strip()
                         for w in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split()]
                return report(failures + [f"52012 opened no access-data manager (windows: {shown})"])
            rect = rs.window_rect(env, dialog)
            shot = rs.screen(env, root, "manager.png")
            fields = rs.edit_fields(shot, rect, width=100)
            print("manager at", rect, "fields", fields)
            if len(fields) < 2:
                return report(failures + [f"the manager shows {len(fields)} edit fields, not the e-mail and password"])
            # Top to bottom: the service list, the e-mail address, the password.
            for field, text in ((fields[-2], EMAIL), (fields[-1], PASSWORD)):
                rs.click(env, *rs.centre(field))
                xdo(env, "key", "ctrl+a")
                xdo(env, "type", "--delay", "40", text)
            xdo(env, "key", "Return")
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and rs.window_rect(env, dialog):
                time.sleep(0.3)
            store = os.path.join(home, ".config", "movanto", "oxu_accounts")
            keyring = os.path.join(home, ".config", "movanto", "keyring")
            for path in (store, keyring):
                if not os.path.exists(path):
                    failures.append(f"\"Sauvegarder \" left no {os.path.basename(path)}")
                elif os.stat(path).st_mode & 0o777 != 0o600:
                    failures.append(f"{os.path.basename(path)} has mode {oct(os.stat(path).st_mode & 0o777)}")
            close_with_alt_f4(env, road.demo, road.frame, failures, "Alt+F4")
            road.demo.stop()
            road.demo = None
            holders = password_holders([home, env["MOVANTO_SHARED_DIR"], service])
            if holders:
                failures.append(f"the password is readable in {holders}")
            # The next run logs in with the kept account.
            photos = os.path.join(root, "photos")
            os.makedirs(photos)
            subprocess.run(["convert", "-size", "320x240", "gradient:red-blue", os.path.join(photos, "photo.jpg")],
                           check=True, timeout=60)
            photo_upload_run(road, root, photos, service, failures, "the next run", 1, True)
            logins = open(os.path.join(service, "logins.log")).read().split() \
                if os.path.exists(os.path.join(service, "logins.log")) else []
            if logins != [EMAIL]:
                failures.append(f"the next run's log-ins are {logins}, not one with the kept account")
            # A server whose certificate another authority signed hears nothing.
            other = os.path.join(root, "other")
            other_server, other_port = start_server(other)
            try:
                os.remove(os.path.join(env["MOVANTO_PROGRAM_DIR"], "install.cfg"))
                write_install_cfg(env["MOVANTO_PROGRAM_DIR"], other_port, os.path.join(service, "ca.pem"))
                photo_upload_run(road, root, photos, other, failures, "the run against another authority", 0,
                                 False)
            finally:
                other_server.send_signal(signal.SIGINT)
                other_server.wait()
        finally:
            if road.demo:
                road.demo.stop()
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
