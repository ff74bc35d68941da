namespace kxwinutl {}
