"""The add-on's socket types."""
