#!/bin/bash
# Renders the main window after a logon, the logon dialogs, the start dialog, the error report, an
# SQL window with a result, the table structure and create-table dialogs, the data view and the
# database information, the batch file dialog and the scheduled-task windows (on a crontab of
# their own) under Xvfb into PNG files (build-shots/screenshots/ unless a folder is
# given), against a throwaway MariaDB server holding the demo shop. Look at them after changing a
# form.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-shots/screenshots}

./scripts/install-deps.sh
cmake -S . -B build-shots -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_SANITIZE=OFF >/dev/null
if ! cmake --build build-shots --target ui_render_windows >build-shots/build.log 2>&1; then
  tail -30 build-shots/build.log >&2
  exit 1
fi

state_dir=$(mktemp -d /tmp/ferrox-shots-XXXXXX)
trap './scripts/test-mariadb.sh stop "$state_dir/mariadb" >/dev/null 2>&1 || true; rm -rf "$state_dir"' EXIT
./scripts/test-mariadb.sh start "$state_dir/mariadb" >/dev/null
# shellcheck disable=SC1091
set -a; . "$state_dir/mariadb/mariadb.env"; set +a
MYSQL_PWD="$FERROX_TEST_DB_PASSWORD" mariadb --no-defaults -h"$FERROX_TEST_DB_HOST" \
  -P"$FERROX_TEST_DB_PORT" -u"$FERROX_TEST_DB_USER" <scripts/demo/demo_schema.sql
MYSQL_PWD="$FERROX_TEST_DB_PASSWORD" mariadb --no-defaults -h"$FERROX_TEST_DB_HOST" \
  -P"$FERROX_TEST_DB_PORT" -u"$FERROX_TEST_DB_USER" \
  -e "CREATE VIEW ferrox_demo_src.order_totals AS SELECT customer_id, COUNT(*) AS orders FROM ferrox_demo_src.orders GROUP BY customer_id"

rm -rf "$out" && mkdir -p "$out"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24" build-shots/tests/ui/ui_render_windows "$out"
echo "screenshots: $(ls "$out"/*.png | wc -l) PNG files in $out"
