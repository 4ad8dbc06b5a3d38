// The source of the targets that only make the shared precompiled headers.
int zov_pch_donor() { return 0; }
