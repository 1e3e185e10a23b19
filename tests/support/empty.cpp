// Keeps the test support library non-empty while it has no fixtures of its own.
namespace quillfen_test_support_anchor { int anchor = 0; }
