#!/usr/bin/env bash
# Starts the print scheduler (apt does not start services here) and adds a queue that writes
# each job to a PDF file unchanged, so print tests can read the output back with pdftotext.
# Prints nothing and exits 0 when the scheduler is already running with the queue.
set -u
command -v cupsd >/dev/null || exit 1
out=/tmp/print-out
mkdir -p "$out" && chmod 0777 "$out"
if ! grep -q '^FileDevice Yes' /etc/cups/cups-files.conf 2>/dev/null; then
  echo 'FileDevice Yes' >> /etc/cups/cups-files.conf || exit 1
  [ -f /run/cups/cupsd.pid ] && kill "$(cat /run/cups/cupsd.pid)" 2>/dev/null && sleep 1
fi
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  cupsd || exit 1
  for _ in $(seq 50); do lpstat -r 2>/dev/null | grep -q 'is running' && break; sleep 0.1; done
fi
lpstat -r 2>/dev/null | grep -q 'is running' || exit 1
if ! lpstat -p FilePDF >/dev/null 2>&1; then
  lpadmin -p FilePDF -E -v "file://$out/job.pdf" -D "PDF file queue for tests" \
    -m lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd 2>/dev/null || exit 1
  lpadmin -d FilePDF >/dev/null 2>&1
fi
exit 0
