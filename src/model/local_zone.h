#pragma once

// Names the system zone file in TZ when the environment names no zone. With TZ
// unset, the C library looks at /etc/localtime again (a file-system call) on
// every local-time conversion Qt asks of it, which is once per message read or
// stored; named, the same zone is read once. Call first thing in main, before
// any other thread starts.
void nameLocalZoneFile();
