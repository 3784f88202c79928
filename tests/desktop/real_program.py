#!/usr/bin/env python3
"""The real desktop program, used the way a person uses it.

Starts `tabulon` under an X server (Xvfb) with a window manager (openbox) and
drives it by keyboard with xdotool: a new database from the logon dialog, the
file wizard with a typed path on a bank export (semicolons, decimal commas,
a header, non-ASCII names), a new table from the designer, the run, the session
saved, the SQL window with Ctrl+A, retyping and F8, log off, quit. Then checks
what a person would notice: the exit status, that no error window appeared at
any step, that nothing was written to the exception log, and the data - the
table equals the command line's import of the saved session, and the SQL
statement's effect is in the database.

When the test run's PostgreSQL server is there (TABULON_PG_DIR and
TABULON_PG_PORT, as scripts/pg-test-server.sh prints them), a second run does
the same against it: the kind picked in the logon dialog, the server's
settings typed (over TCP, with the password), the wizard into a new table of a
schema, the SQL window, quit - and the rows are read back on the server.

    python3 tests/desktop/real_program.py BUILD_DIR

Screenshots of every step go to BUILD_DIR/desktop-e2e/ (not kept in git).
Exits 0 when every check holds, 1 with the reasons otherwise.
"""
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

STEP_TIMEOUT = 30.0

BANK_CSV = (
    "BuchungsDate;Empfänger;Verwendungszweck;Betrag\n"
    "01.02.2024;Müller GmbH;Miete Februar;-1.234,56\n"
    "03.02.2024;Bäckerei Öztürk;Brötchen;-10,70\n"
    "05.02.2024;Arbeitgeber AG;Gehalt;2.500,00\n"
    "07.02.2024;Café Zoë;Kaffee;-3,2\n"
)
# Typed as ASCII: xdotool types other letters through a remapped key, which an
# X server under load now and then drops.
SQL_UPDATE = "update konto set Verwendungszweck = 'geprueft' where Betrag < 0 or Betrag like '-%'"


class Failure(Exception):
    pass


class Desktop:
    """An X server with a window manager, and the keys a person presses."""

    def __init__(self, work, shots):
        self.work = work
        self.shots = shots
        self.step = 0
        self.procs = []
        self.errors_seen = []
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(xvfb)
        os.close(write_fd)
        number = b""
        deadline = time.time() + STEP_TIMEOUT
        while not number.endswith(b"\n"):
            if time.time() > deadline:
                raise Failure("Xvfb did not start")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("QT_QPA_PLATFORM", None)
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        self.procs.append(wm)
        self.wait(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(["xprop", "-root"]), "the window manager")

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()

    def run(self, args):
        r = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=STEP_TIMEOUT)
        return r.stdout.decode("utf-8", "replace")

    def wait(self, done, what, timeout=STEP_TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if done():
                return
            time.sleep(0.1)
        self.shot("timeout")
        raise Failure("waited in vain for " + what)

    def windows(self):
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", "."])
        names = []
        for wid in out.split():
            name = self.run(["xdotool", "getwindowname", wid]).strip()
            if name:
                names.append(name)
        return names

    def active(self):
        return self.run(["xdotool", "getactivewindow", "getwindowname"]).strip()

    def check_no_error_window(self, where):
        for name in self.windows():
            if re.match(r"^(Error|System Error)\b", name) or "Exception" in name:
                self.errors_seen.append("%s: a window '%s'" % (where, name))

    def expect(self, title, where):
        """Waits until the active window's title matches `title` (a regular expression)."""
        self.wait(lambda: re.search(title, self.active()) is not None,
                  "window '%s' at %s (active: '%s')" % (title, where, self.active()))
        time.sleep(0.3)  # the window's own focus settles after it is shown
        self.check_no_error_window(where)
        self.shot(where)

    def keys(self, *keys):
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], env=self.env, timeout=STEP_TIMEOUT, check=True)
            time.sleep(0.4)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "25", text], env=self.env, timeout=STEP_TIMEOUT * 4,
                       check=True)
        time.sleep(0.2)

    def shot(self, name):
        self.step += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.step, re.sub(r"[^A-Za-z0-9]+", "-", name)))
        subprocess.run(["import", "-window", "root", path], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=STEP_TIMEOUT)


def rows(db, sql):
    c = sqlite3.connect(db)
    try:
        return c.execute(sql).fetchall()
    finally:
        c.close()


def psql(sql):
    """Runs SQL on the test server as its superuser (over the socket); the rows as text."""
    binary = os.path.join(os.environ.get("TABULON_PG_BIN", ""), "psql")
    if not os.path.exists(binary):
        binary = "psql"
    r = subprocess.run([binary, "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", os.environ["TABULON_PG_DIR"],
                        "-p", os.environ["TABULON_PG_PORT"], "-U", "tabulon", "-d", "postgres", "-c", sql],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    if r.returncode != 0:
        raise Failure("psql failed: " + r.stdout.decode("utf-8", "replace"))
    return r.stdout.decode("utf-8", "replace").strip()


def postgres_path(program, shots):
    """The same person's path against the PostgreSQL test server; the failures."""
    os.makedirs(shots)
    work = tempfile.mkdtemp(prefix="tabulon-e2e-pg-")
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    csv = os.path.join(work, "konto.csv")
    with open(csv, "w", encoding="utf-8") as f:
        f.write(BANK_CSV)
    password = os.environ.get("TABULON_PG_PASSWORD", "")
    session = os.path.join(work, "konto.ldr")
    failures = []
    desktop = None
    app = None
    try:
        psql("DROP SCHEMA IF EXISTS e2e_desk CASCADE; CREATE SCHEMA e2e_desk")
        desktop = Desktop(work, shots)
        env = dict(desktop.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8")
        # libpq would fill what the dialog leaves empty from these: the typed settings must do it all.
        for name in ("PGHOST", "PGPORT", "PGUSER", "PGDATABASE", "PGPASSWORD", "PGSERVICE"):
            env.pop(name, None)
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "suppressions=" + suppressions]))
        log = open(os.path.join(shots, "program-output.txt"), "w")
        app = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)

        # Logon: the kind picked by keyboard, then the server's settings typed.
        desktop.expect(r"^Logon - Tabulon", "logon-sqlite")
        desktop.keys("alt+k", "Down")
        time.sleep(1)
        desktop.expect(r"^Logon - Tabulon", "logon-postgres")
        desktop.keys("alt+o")
        desktop.type("127.0.0.1")
        desktop.keys("alt+r")
        desktop.type(os.environ["TABULON_PG_PORT"])
        desktop.keys("alt+d")
        desktop.type("postgres")
        desktop.keys("alt+u")
        desktop.type("tabulon")
        desktop.keys("alt+p")
        desktop.type(password)
        desktop.keys("alt+a")
        desktop.type("e2e_desk")
        desktop.shot("logon-postgres-typed")
        desktop.keys("Return")
        desktop.expect(r"^Start a task", "start-dialog")

        # The file wizard into a new table of the schema.
        desktop.keys("Return")
        desktop.expect(r"^Select Convert Type", "select-convert-type")
        desktop.keys("Return")
        desktop.expect(r"^Source", "wizard-source")
        desktop.keys("alt+f")
        desktop.type(csv)
        time.sleep(1)
        desktop.check_no_error_window("wizard-source-typed")
        desktop.keys("alt+n")
        desktop.expect(r"^Target", "wizard-target")
        desktop.keys("alt+w")
        desktop.expect(r"^Create Table", "create-table")
        desktop.keys("Return")
        desktop.expect(r"^Sql Message", "table-created")
        desktop.keys("Return")
        desktop.expect(r"^Target", "wizard-target-table")
        desktop.keys("alt+n")
        desktop.expect(r"^Summary", "wizard-summary")
        desktop.keys("alt+n")
        desktop.expect(r"^Convert", "wizard-run")

        def stored():
            try:
                return psql("SELECT count(*) FROM e2e_desk.konto") == "4"
            except Failure:
                return False
        desktop.wait(stored, "the run's rows on the server")
        time.sleep(1)
        desktop.check_no_error_window("wizard-run-finished")
        desktop.shot("wizard-run-finished")

        # The session, saved from the run page: it names the server.
        desktop.keys("alt+i")
        desktop.expect(r"^Save Session", "save-session")
        desktop.type(session)
        desktop.keys("Return")
        desktop.expect(r"^Convert", "session-saved")
        desktop.keys("alt+c")
        desktop.expect(r"^Tabulon", "main-window")

        # The SQL window against the server.
        desktop.keys("alt+f", "s")
        desktop.expect(r"Query", "sql-window")
        desktop.type("update konto set \"Verwendungszweck\" = 'geprueft' where \"Betrag\"::text like '-%'")
        desktop.keys("F8")
        time.sleep(1)
        desktop.check_no_error_window("sql-update")
        desktop.shot("sql-update")

        desktop.keys("alt+d", "o")
        desktop.expect(r"Not Logged On", "logged-off")
        desktop.keys("ctrl+q")
        try:
            code = app.wait(STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            desktop.shot("quit-timeout")
            raise Failure("the program did not end after Ctrl+Q")
        if code != 0:
            failures.append("exit status %d after Ctrl+Q (expected 0)" % code)
    except Failure as e:
        failures.append(str(e))
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        if desktop:
            failures.extend(desktop.errors_seen)
            desktop.close()

    exception_log = os.path.join(home, ".local/share/Tabulon/exception.log")
    if os.path.exists(exception_log) and os.path.getsize(exception_log) > 0:
        with open(exception_log, encoding="utf-8", errors="replace") as f:
            failures.append("the exception log holds:\n" + f.read()[:2000])
    if not failures:
        got = psql("SELECT \"Empfänger\" || '|' || \"Verwendungszweck\" "
                   "FROM e2e_desk.konto ORDER BY \"BuchungsDate\"")
        want = "Müller GmbH|geprueft\nBäckerei Öztürk|geprueft\nArbeitgeber AG|Gehalt\nCafé Zoë|geprueft"
        if got != want:
            failures.append("the rows on the server are not the file's (with the update):\n%s" % got)
        # The saved session alone, on the command line, loads into the same server.
        cli_env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       XDG_DATA_HOME=os.path.join(home, ".local/share"))
        for name in ("PGHOST", "PGPORT", "PGUSER", "PGDATABASE", "PGPASSWORD", "PGSERVICE"):
            cli_env.pop(name, None)
        r = subprocess.run([program, "session=" + session, "logfile=" + os.path.join(work, "cli.log")], env=cli_env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if r.returncode != 0:
            failures.append("the saved session failed on the command line (%d): %s" % (r.returncode, r.stdout))
        elif psql("SELECT count(*) FROM e2e_desk.konto") != "8":
            failures.append("the command line did not append the file's rows on the server")
        with open(session, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if "DBType=Postgres" not in text or (password and password in text):
            failures.append("the saved session does not name the server, or holds the password in clear")
        store = os.path.join(home, ".config/Tabulon/registry.ini")
        if password and os.path.exists(store) and password in open(store, encoding="utf-8", errors="replace").read():
            failures.append("the password is in the per-user store in clear")
    if not failures:
        psql("DROP SCHEMA IF EXISTS e2e_desk CASCADE")
    shutil.rmtree(work, ignore_errors=True)
    return failures


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    program = os.path.join(build, "tabulon")
    shots = os.path.join(build, "desktop-e2e")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    work = tempfile.mkdtemp(prefix="tabulon-e2e-")
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    csv = os.path.join(work, "konto.csv")
    with open(csv, "w", encoding="utf-8") as f:
        f.write(BANK_CSV)
    db = os.path.join(work, "shop.db")
    session = os.path.join(work, "konto.ldr")

    failures = []
    desktop = None
    app = None
    try:
        desktop = Desktop(work, shots)
        env = dict(desktop.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8")
        # Under the sanitizer build: what system libraries keep is not a leak of ours.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "suppressions=" + suppressions]))
        log = open(os.path.join(shots, "program-output.txt"), "w")
        app = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)

        # Logon: a new database file, created from the dialog.
        desktop.expect(r"^Logon - Tabulon", "logon")
        desktop.keys("alt+n")
        desktop.expect(r"New SQLite File", "new-database-file")
        desktop.type(db)
        desktop.keys("Return")
        desktop.expect(r"^Logon - Tabulon", "logon-file-chosen")
        desktop.keys("Return")
        desktop.expect(r"^Start a task", "start-dialog")

        # The file wizard, the path typed key by key.
        desktop.keys("Return")
        desktop.expect(r"^Select Convert Type", "select-convert-type")
        desktop.keys("Return")
        desktop.expect(r"^Source", "wizard-source")
        desktop.keys("alt+f")
        desktop.type(csv)
        time.sleep(1)
        desktop.shot("wizard-source-typed")
        desktop.check_no_error_window("wizard-source-typed")
        desktop.keys("alt+n")
        desktop.expect(r"^Target", "wizard-target")

        # A new table from the designer, proposed from the file.
        desktop.keys("alt+w")
        desktop.expect(r"^Create Table", "create-table")
        desktop.keys("Return")
        desktop.expect(r"^Sql Message", "table-created")
        desktop.keys("Return")
        desktop.expect(r"^Target", "wizard-target-table")
        desktop.keys("alt+n")
        desktop.expect(r"^Summary", "wizard-summary")
        desktop.keys("alt+n")
        desktop.expect(r"^Convert", "wizard-run")
        desktop.wait(lambda: rows(db, "select count(*) from konto")[0][0] == 4, "the run's rows")
        time.sleep(1)
        desktop.check_no_error_window("wizard-run-finished")
        desktop.shot("wizard-run-finished")

        # The session, saved from the run page.
        desktop.keys("alt+i")
        desktop.expect(r"^Save Session", "save-session")
        desktop.type(session)
        desktop.keys("Return")
        desktop.expect(r"^Convert", "session-saved")
        desktop.keys("alt+c")
        desktop.expect(r"^Tabulon", "main-window")

        # The SQL window: a query, then Ctrl+A, new text typed, F8 at once.
        desktop.keys("alt+f", "s")
        desktop.expect(r"Query", "sql-window")
        desktop.type("select * from konto")
        desktop.keys("F8")
        time.sleep(1)
        desktop.shot("sql-select")
        desktop.keys("ctrl+a")
        desktop.type(SQL_UPDATE)
        desktop.keys("F8")
        time.sleep(1)
        desktop.check_no_error_window("sql-update")
        desktop.shot("sql-update")

        # Log off and quit by keyboard.
        desktop.keys("alt+d", "o")
        desktop.expect(r"Not Logged On", "logged-off")
        desktop.keys("ctrl+q")
        try:
            code = app.wait(STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            desktop.shot("quit-timeout")
            raise Failure("the program did not end after Ctrl+Q")
        if code != 0:
            failures.append("exit status %d after Ctrl+Q (expected 0)" % code)
    except Failure as e:
        failures.append(str(e))
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        if desktop:
            failures.extend(desktop.errors_seen)
            desktop.close()

    # What the run logged as errors (a typed path once logged one per key).
    exception_log = os.path.join(home, ".local/share/Tabulon/exception.log")
    if os.path.exists(exception_log) and os.path.getsize(exception_log) > 0:
        with open(exception_log, encoding="utf-8", errors="replace") as f:
            failures.append("the exception log holds:\n" + f.read()[:2000])

    # The data: the SQL statement's effect, and the table equal to the command
    # line's import of the saved session into a table of the same design.
    if not failures:
        got = rows(db, "select Verwendungszweck from konto order by rowid")
        if got != [("geprueft",), ("geprueft",), ("Gehalt",), ("geprueft",)]:
            failures.append("the SQL window's update is not in the table: %r" % got)
        cli_db = os.path.join(work, "cli.db")
        ddl = rows(db, "select sql from sqlite_master where name = 'konto'")[0][0]
        c = sqlite3.connect(cli_db)
        c.execute(ddl)
        c.close()
        r = subprocess.run([program, "session=" + session, "sqlite_database=" + cli_db], env=dict(
            os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_DATA_HOME=os.path.join(home, ".local/share")), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            timeout=120)
        if r.returncode != 0:
            failures.append("the saved session failed on the command line (%d): %s" % (r.returncode, r.stdout))
        cells = ("select typeof(BuchungsDate), BuchungsDate, typeof(\"Empfänger\"), \"Empfänger\", "
                 "typeof(Betrag), Betrag from konto order by rowid")
        desktop_rows, cli_rows = rows(db, cells), rows(cli_db, cells)
        if desktop_rows != cli_rows or len(desktop_rows) != 4:
            failures.append("the desktop's table differs from the command line's:\n%r\n%r" % (desktop_rows, cli_rows))

    shutil.rmtree(work, ignore_errors=True)
    if os.environ.get("TABULON_PG_DIR") and os.environ.get("TABULON_PG_PORT"):
        failures.extend("PostgreSQL: " + f for f in postgres_path(program, os.path.join(shots, "postgres")))
    else:
        print("desktop (real program): no PostgreSQL test server, its path is skipped")
    if failures:
        print("desktop (real program): FAILED")
        for f in failures:
            print("  - " + f)
        print("  screenshots and the program's output: " + shots)
        return 1
    print("desktop (real program): passed; screenshots in " + shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
