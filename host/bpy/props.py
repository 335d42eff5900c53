"""Property constructors of the host; they grow as node modules need them."""
