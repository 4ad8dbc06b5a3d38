/* Built into every executable of a sanitizer build. The leak checker's
   tracking of dynamically allocated TLS guesses a block's bounds from the
   memory before it whenever the block lies 16 bytes past a page boundary,
   and then reads garbage at exit ("Tracer caught signal 11"): whether it
   happens depends only on where the heap puts the TLS of a dlopen'ed server.
   Without that tracking the blocks are ordinary heap chunks, still scanned
   through the thread's vector of them. ASAN_OPTIONS is applied on top. */
__attribute__((visibility("default"), used)) const char* __asan_default_options(void) {
  return "intercept_tls_get_addr=0";
}
