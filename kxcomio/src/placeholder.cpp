namespace kxcomio {}
