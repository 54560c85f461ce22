#N vpatcher 10 20 300 400;
#P connect 0 0 0 0;
#N vpatcher 1 1 2 2;
