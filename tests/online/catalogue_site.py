#!/usr/bin/python3
"""The catalogue's test site on loopback: a page linking a small file and a large one of the
accepted type, a second page, a page of another type. Files are made here, deterministic, and
written beside the port file so that a check can compare what the program stored; files the caller
left in the folder beforehand (real media) are served instead.

Usage: catalogue_site.py FOLDER [HUGE_BYTES]   (writes FOLDER/port once it listens; ends on
SIGTERM/SIGINT; with HUGE_BYTES also serves /huge/Huge.mp3 of that size from FOLDER/Huge.mp3)
"""

import http.server
import io
import os
import shutil
import sys

LARGE = 6 * 1024 * 1024 + 123  # above the browser's 4 MB limit for whole files


def content(name, size):
    seed = sum(name.encode())
    return bytes((seed + i * 7 + (i >> 9)) & 0xFF for i in range(size))


PAGES = {
    "/index.html": ("text/html", b"<html><head><title>Zarkel test catalogue</title>"
                    b"<script>document.write('SCRIPT RAN')</script></head><body><h1>Musique</h1>"
                    b"<p>Choose a file.</p><ul><li><a href=\"files/Clip.mp3?x=1\">Clip.mp3</a></li>"
                    b"<li><a href=\"/big/Big.mp3\">Big.mp3</a></li><li><a href=\"page2.html\">Page two</a></li>"
                    b"</ul><img src=\"pic.jpg\" alt=\"picture\"></body></html>"),
    "/page2.html": ("text/html; charset=utf-8", "<html><head><title>Page deux été</title></head>"
                    "<body><p>Second</p></body></html>".encode()),
    "/plain.txt": ("text/plain", b"just text"),
}


def served(folder, name, size):
    """The file of that name the caller left in the folder (real media), else bytes made here."""
    path = os.path.join(folder, name)
    if os.path.exists(path):
        with open(path, "rb") as f:
            return f.read()
    return content(name, size)


def package(target):
    """A task package (python's zipfile) whose script takes its marker into #installdir#\\target."""
    script = ("[start]\ncount=1\nitem1=p\n[p]\ncount=1\ntask1=t\n"
              f"[t]\ntask=deflate\nsource=marker.txt\ntarget=#installdir#\\{target}\n")
    data = io.BytesIO()
    import zipfile
    with zipfile.ZipFile(data, "w") as z:
        z.writestr("task.ini", script)
        z.writestr("marker.txt", f"installed into {target}")
    return data.getvalue()


def main(folder, huge=0):
    files = {"/files/Clip.mp3": served(folder, "Clip.mp3", 25_000), "/big/Big.mp3": served(folder, "Big.mp3", LARGE)}
    files["/files/effects.mtp"] = package("ZarkelPackage")
    files["/files/foreign.mtp"] = package("ZarkelForeign")
    # A link to another site's package when the caller names that site (its address in "foreign").
    pages = dict(PAGES)
    foreign = os.path.join(folder, "foreign")
    if os.path.exists(foreign):
        address = open(foreign).read().strip()
        kind, body = pages["/index.html"]
        link = f'<p><a href="/files/effects.mtp">effects.mtp</a></p><p><a href="{address}">foreign.mtp</a></p>'
        pages["/index.html"] = (kind, body.replace(b"</body>", link.encode() + b"</body>"))
    huge_path = os.path.join(folder, "Huge.mp3")
    if huge:
        block = content("Huge.mp3", 1 << 20)
        with open(huge_path, "wb") as f:
            for at in range(0, huge, len(block)):
                f.write(block[: min(len(block), huge - at)])
    for path, data in files.items():
        if not os.path.exists(os.path.join(folder, os.path.basename(path))):
            with open(os.path.join(folder, os.path.basename(path)), "wb") as f:
                f.write(data)

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            path = self.path.split("?")[0]
            if huge and path == "/huge/Huge.mp3":
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(huge))
                self.end_headers()
                with open(huge_path, "rb") as f:
                    shutil.copyfileobj(f, self.wfile, 1 << 20)
                return
            if path in pages:
                kind, body = pages[path]
            elif path in files:
                kind, body = "application/octet-stream", files[path]
            else:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(os.path.join(folder, "port.tmp"), "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        sys.exit(2)
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 0)
