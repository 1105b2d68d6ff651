// A small library for the loading tests.
extern "C" __attribute__((visibility("default"))) int QuomFixtureAnswer() { return 42; }
