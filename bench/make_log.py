#!/usr/bin/env python3
"""Writes an application-like log of an exact size: one line per event,
with a timestamp that moves on, a level, a component and a message made
from varied templates with numbers, names, paths and identifiers drawn
from a seeded generator, so that no two lines repeat. Lines end in CR LF.

    python3 bench/make_log.py PATH SIZE_BYTES

Imported, make_log(path, size) does the same and keeps a file that is
already there with that size (the generator is seeded: same size, same
bytes)."""

import os
import random
import sys

LEVELS = ["INFO"] * 12 + ["DEBUG"] * 6 + ["WARN"] * 3 + ["ERROR"]
COMPONENTS = ["http", "db.pool", "auth", "scheduler", "cache", "mailer", "billing", "search", "upload", "queue"]
USERS = ["alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi", "ivan", "judy", "mallory", "oscar"]
PATHS = ["/api/v1/orders", "/api/v1/users", "/api/v2/search", "/static/app.js", "/login", "/api/v1/invoices",
         "/healthz", "/api/v1/carts", "/admin/reports", "/api/v2/uploads"]
METHODS = ["GET"] * 6 + ["POST"] * 3 + ["PUT", "DELETE"]
STATUSES = [200] * 20 + [201, 204, 301, 304, 400, 401, 403, 404, 404, 409, 500, 502, 503]
TABLES = ["orders", "users", "sessions", "invoices", "carts", "events", "payments"]
ERRORS = ["connection reset by peer", "deadline exceeded", "no route to host", "broken pipe",
          "certificate has expired", "disk quota exceeded", "lock wait timeout"]


def message(rnd):
    kind = rnd.randrange(8)
    if kind < 3:
        return "%s %s/%d %d in %.1f ms user=%s bytes=%d" % (
            rnd.choice(METHODS), rnd.choice(PATHS), rnd.randrange(1, 999999), rnd.choice(STATUSES),
            rnd.expovariate(1 / 40), rnd.choice(USERS), rnd.randrange(120, 250000))
    if kind == 3:
        return "query on %s took %d ms, %d rows, plan=%s" % (
            rnd.choice(TABLES), rnd.randrange(1, 3000), rnd.randrange(0, 50000),
            rnd.choice(["index scan", "seq scan", "bitmap heap scan", "nested loop"]))
    if kind == 4:
        return "session %016x for %s %s from 10.%d.%d.%d" % (
            rnd.getrandbits(64), rnd.choice(USERS), rnd.choice(["opened", "refreshed", "closed", "expired"]),
            rnd.randrange(256), rnd.randrange(256), rnd.randrange(1, 255))
    if kind == 5:
        return "job %s-%d %s after %d retries (queue depth %d)" % (
            rnd.choice(["export", "reindex", "digest", "cleanup", "sync"]), rnd.randrange(1, 99999),
            rnd.choice(["finished", "scheduled", "failed", "skipped"]), rnd.randrange(0, 6), rnd.randrange(0, 900))
    if kind == 6:
        return "upstream %s:%d: %s, trace=%032x" % (
            rnd.choice(["billing", "search", "mail", "storage"]), rnd.choice([443, 8080, 5432, 6379]),
            rnd.choice(ERRORS), rnd.getrandbits(128))
    return "cache %s key=%s:%d ttl=%ds size=%d hit_ratio=%.3f" % (
        rnd.choice(["hit", "miss", "evict", "store"]), rnd.choice(TABLES), rnd.randrange(1, 10 ** 7),
        rnd.randrange(1, 86400), rnd.randrange(16, 65536), rnd.random())


def make_log(path, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    rnd = random.Random(20261230)
    seconds = 0.0
    written = 0
    with open(path, "wb") as out:
        while written < size:
            lines = []
            for _ in range(2000):
                seconds += rnd.expovariate(200)
                day, rest = divmod(seconds, 86400)
                hour, rest = divmod(rest, 3600)
                minute, second = divmod(rest, 60)
                lines.append("2026-12-%02d %02d:%02d:%06.3f %-5s [%s] %s\r\n" % (
                    1 + int(day) % 28, hour, minute, second, rnd.choice(LEVELS), rnd.choice(COMPONENTS), message(rnd)))
            block = "".join(lines).encode()
            out.write(block)
            written += len(block)
        out.truncate(size)


if __name__ == "__main__":
    make_log(sys.argv[1], int(sys.argv[2]))
