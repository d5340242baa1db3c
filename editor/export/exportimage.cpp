// Pages of a score window as pictures.
