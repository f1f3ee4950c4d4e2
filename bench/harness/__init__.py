"""The pieces of bench/compare.py: servers, their processes, the measurements, the report."""
