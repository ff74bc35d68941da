namespace telyx {}
