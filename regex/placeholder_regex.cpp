// Keeps the library non-empty until its first real source lands.
namespace { [[maybe_unused]] int placeholder_regex; }
