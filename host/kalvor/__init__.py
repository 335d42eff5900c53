"""Kalvor: node-based procedural animation and modelling.

The real add-on registers its node tree, sockets and interface with the host here. This stand-in
package only makes the native modules importable beside it, so it imports cleanly without a host.
"""
